#include "messaging/kit/TKPreviewViewController.h"

#include "messaging/kit/TKWebViewController.h"

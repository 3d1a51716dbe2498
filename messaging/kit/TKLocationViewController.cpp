#include "messaging/kit/TKLocationViewController.h"

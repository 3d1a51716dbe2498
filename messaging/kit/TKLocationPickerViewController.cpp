#include "messaging/kit/TKLocationPickerViewController.h"

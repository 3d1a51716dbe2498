#include "messaging/kit/TKVoiceCaptureControl.h"

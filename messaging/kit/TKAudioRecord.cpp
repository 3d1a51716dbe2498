#include "messaging/kit/TKAudioRecord.h"

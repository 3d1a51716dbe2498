// The Discover tab's screen; the main screen creates it with nothing set and
// makes it the root of the Discover stack. Main thread only.
#pragma once

#include "common/RootViewController.h"

class DiscoverViewController : public RootViewController {};

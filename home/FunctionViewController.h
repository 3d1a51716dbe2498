// The in-application web page screen: the opener sets `url` (an absolute
// address) and, except after a QR scan, the title, then pushes it. Only the
// opener's side is here so far: the page loading is still to come.
// Main thread only.
#pragma once

#include <string>

#include "shell/RootViewController.h"

class FunctionViewController : public RootViewController {
public:
    std::string url;
};

// The base of nearly every screen: it reports a page view to the usage
// analytics, named after the screen's own class, each time the screen
// appears (begin) and disappears (end). Main thread only.
#pragma once

#include "platform/ui/ViewController.h"

class RootViewController : public platform::ViewController {
public:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};

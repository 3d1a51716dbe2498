// The base of nearly every screen. It reports a page view to the usage
// analytics, named after the screen's own class, each time the screen
// appears (begin) and disappears (end), gives the network-failure text
// kNetworkFailure, and stands on the platform's screen toolkit
// (platform/ui/ToolkitViewController.h), which gives:
// - the progress overlay `HUD` (made by makeHUD()) with
//   showProgress/hideProgress and the short message showMessage;
// - guarded(...): a callback that runs only while the screen still exists,
//   for replies and timers:
//       ServerRequests::send(op::X{...}, guarded(&Screen::onReply));
//       ServerRequests::send(op::X{...}, guarded<Screen>([](Screen& me, const ServerReply& r) {...}));
//
// Main thread only.
#pragma once

#include "platform/ui/ToolkitViewController.h"

using platform::whileAlive;

class RootViewController : public platform::ToolkitViewController {
public:
    // What a screen shows when a request could not reach the server.
    static constexpr const char* kNetworkFailure = "网络连接失败";

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};

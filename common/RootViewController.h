// The base of nearly every screen. It reports a page view to the usage
// analytics, named after the screen's own class, each time the screen
// appears (begin) and disappears (end), and gives a screen what each would
// otherwise write again:
// - the progress overlay `HUD` (the screen makes and places it) with
//   showProgress/hideProgress and the short message showMessage;
// - the network-failure text kNetworkFailure;
// - guarded(...): a callback that runs only while the screen still exists,
//   for replies and timers:
//       ServerRequests::send(op::X{...}, guarded(&Screen::onReply));
//       ServerRequests::send(op::X{...}, guarded<Screen>([](Screen& me, const ServerReply& r) {...}));
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

// `f(object, args...)` made into a callback that runs only while `weak`'s
// object exists; afterwards it does nothing.
template <class T, class F>
auto whileAlive(std::weak_ptr<T> weak, F f) {
    return [weak = std::move(weak), f = std::move(f)](auto&&... args) {
        if (auto alive = weak.lock()) f(*alive, std::forward<decltype(args)>(args)...);
    };
}

class RootViewController : public platform::ViewController {
public:
    // What a screen shows when a request could not reach the server.
    static constexpr const char* kNetworkFailure = "网络连接失败";
    // How long a short message stays.
    static constexpr double kMessageSeconds = 0.75;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The screen's progress overlay; none until the screen makes it.
    std::shared_ptr<platform::ProgressHUD> HUD;

    // The overlay brought to the front, waiting (the spinner) with `text`.
    void showProgress(const std::string& text = "");
    void hideProgress();
    // The overlay brought to the front with `text` alone, hidden `seconds` later.
    void showMessage(const std::string& text, double seconds = kMessageSeconds);

    // `onCall(screen, args...)` while this screen exists (Screen is the
    // screen's own class).
    template <class Screen, class F>
    auto guarded(F onCall) {
        return whileAlive(std::weak_ptr<Screen>(self<Screen>()), std::move(onCall));
    }
    // `screen.method(args...)` while this screen exists.
    template <class Screen, class... Args>
    auto guarded(void (Screen::*method)(Args...)) {
        return guarded<Screen>(
            [method](Screen& screen, auto&&... args) { (screen.*method)(std::forward<decltype(args)>(args)...); });
    }
};

// What every screen of the application shares, whichever base it stands on
// (the features' RootViewController, the chat kit's TKBasicViewController and
// the call screens on it):
// - guarded(...): a callback that runs only while the screen still exists,
//   for replies, timers and call-backs of longer-lived objects:
//       send(..., guarded(&Screen::onReply));
//       later(guarded<Screen>([](Screen& me, auto&&... args) {...}));
//   guardedOnMain(...) is the same for call-backs that come on another
//   thread: any thread may call it; the call runs on the main loop, with
//   copies of the arguments, while the screen still exists.
//   guardedOnAnyThread(...) runs at once on the calling thread, while the
//   screen exists, and leaves the screen's last release to the main thread
//   (MainThreadRelease.h).
//   Both are made where the screen is alive (on the main thread, or in a
//   call-back whose caller holds the screen).
//   Screens do not write `weak.lock()` guards of their own
//   (scripts/check-includes.sh refuses them in screen files).
// - the progress overlay `HUD`: made over the root view (or a view the
//   screen names) by makeHUD(), then showProgress/hideProgress and the short
//   message showMessage; without an overlay these do nothing.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/RunLoop.h"
#include "platform/ui/MainThreadRelease.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

namespace platform {

// `f(object, args...)` (f a function or a member function) made into a callback that runs only while `weak`'s
// object exists; afterwards it does nothing.
template <class T, class F>
auto whileAlive(std::weak_ptr<T> weak, F f) {
    return [weak = std::move(weak), f = std::move(f)](auto&&... args) {
        if (auto alive = weak.lock()) std::invoke(f, *alive, std::forward<decltype(args)>(args)...);
    };
}

class ToolkitViewController : public ViewController {
public:
    // How long a short message stays.
    static constexpr double kMessageSeconds = 0.75;

    // The screen's progress overlay; none until the screen makes it.
    std::shared_ptr<ProgressHUD> HUD;

    // Makes HUD: an overlay covering `over` (the root view when null), added
    // to it, hidden, labelled `labelText`. Returns it.
    std::shared_ptr<ProgressHUD> makeHUD(const std::string& labelText = "",
                                         const std::shared_ptr<View>& over = nullptr);

    // The overlay brought to the front, waiting (the spinner) with `text`.
    void showProgress(const std::string& text = "");
    void hideProgress(bool animated = true);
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
    // `onCall(screen, args...)` on the main loop, called from any thread,
    // while this screen exists.
    template <class Screen, class F>
    auto guardedOnMain(F onCall) {
        return [weak = std::weak_ptr<Screen>(self<Screen>()), f = std::move(onCall)](auto&&... args) {
            postToMain([weak, f, ... copies = std::decay_t<decltype(args)>(std::forward<decltype(args)>(args))] {
                if (auto alive = weak.lock()) std::invoke(f, *alive, copies...);
            });
        };
    }
    // `onCall(screen, args...)` at once, called from any thread, while this
    // screen exists.
    template <class Screen, class F>
    auto guardedOnAnyThread(F onCall) {
        return [weak = std::weak_ptr<Screen>(self<Screen>()), f = std::move(onCall)](auto&&... args) {
            if (auto alive = lockOnAnyThread(weak)) std::invoke(f, *alive, std::forward<decltype(args)>(args)...);
        };
    }
};

}  // namespace platform

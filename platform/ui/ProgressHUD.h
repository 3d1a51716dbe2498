// The progress overlay: a box over a view with a spinner and a text
// (indeterminate mode) or the text alone (text mode).
//
// show() makes it visible and cancels a pending delayed hide, so a newer
// message always gets its full time; hide() makes it invisible at once (the
// fade is recorded as an animation) and, when removeFromSuperViewOnHide is
// set, takes it out of its superview when the fade ends; the completion
// block runs then. hide(animated, delay) hides when the clock has moved on
// by `delay`. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

enum class HUDMode { Indeterminate, Determinate, CustomView, Text };

class ProgressHUD : public View {
public:
    static constexpr double kFadeDuration = 0.3;

    // An overlay covering `view`'s bounds (not yet added).
    explicit ProgressHUD(const std::shared_ptr<View>& view);
    explicit ProgressHUD(Rect frame);

    // Adds a new overlay to `view` and shows it.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<View>& view, bool animated);
    // Hides (and removes) the topmost overlay of `view`; false when none.
    static bool hideHUDForView(const std::shared_ptr<View>& view, bool animated);
    // The topmost overlay among `view`'s subviews, or null.
    static std::shared_ptr<ProgressHUD> HUDForView(const std::shared_ptr<View>& view);

    HUDMode mode = HUDMode::Indeterminate;
    std::string labelText;
    std::string detailsLabelText;
    Font labelFont = Font::boldSystem(16);
    double xOffset = 0, yOffset = 0, margin = 20, opacity = 0.8;
    double progress = 0;
    bool dimBackground = false;
    bool removeFromSuperViewOnHide = false;
    std::shared_ptr<View> customView;
    std::function<void()> completionBlock;

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    // A message: text mode with `text`, shown at once and hidden `seconds` later.
    void showText(const std::string& text, double seconds);
    // Waiting: the spinner with `text`, shown until hidden.
    void showWaiting(const std::string& text);
    // Shown and not hidden since (what a user sees, if its view is on screen).
    bool isShowing() const { return showing_; }

    std::string visibleText() const override;
    std::string describe() const override;

private:
    bool showing_ = false;
    DelayedCall pendingHide_;
    unsigned generation_ = 0;
};

}  // namespace platform

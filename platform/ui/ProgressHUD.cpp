/*
 * Implements the overlay's show and hide cycle. A generation counter goes up on every show and
 * hide, so the callback at the end of a hide's fade can tell whether the overlay was shown again
 * in the meantime; only if it was not does the callback remove the overlay and run the completion
 * block. A single pending delayed call holds the timed hide, and any show or hide cancels it.
 */
#include "platform/ui/ProgressHUD.h"

namespace platform {

ProgressHUD::ProgressHUD(const std::shared_ptr<View>& view) : ProgressHUD(view ? view->bounds() : Rect()) {}

ProgressHUD::ProgressHUD(Rect frame) : View(frame) {
    hidden = true;
    alpha = 0;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<View>& view, bool animated) {
    auto hud = std::make_shared<ProgressHUD>(view);
    if (view) view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const std::shared_ptr<View>& view) {
    if (!view) return nullptr;
    auto& subs = view->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it)) return hud;
    return nullptr;
}

bool ProgressHUD::hideHUDForView(const std::shared_ptr<View>& view, bool animated) {
    auto hud = HUDForView(view);
    if (!hud) return false;
    hud->removeFromSuperViewOnHide = true;
    hud->hide(animated);
    return true;
}

void ProgressHUD::show(bool animated) {
    pendingHide_.cancel();
    ++generation_;
    showing_ = true;
    hidden = false;
    if (superview()) superview()->bringSubviewToFront(this);
    if (animated)
        View::animate(kFadeDuration, [this] { alpha = 1; });
    else
        alpha = 1;
}

void ProgressHUD::hide(bool animated) {
    pendingHide_.cancel();
    // Hiding an overlay that is not showing does nothing, so a second hide does not run the
    // completion block again.
    if (!showing_) return;
    showing_ = false;
    hidden = true;
    alpha = 0;
    // The number this hide owns: a later show or hide raises generation_, which turns this
    // callback into a no-op.
    unsigned gen = ++generation_;
    // The callback holds only a weak reference, so the pending animation does not keep an overlay
    // alive after it has been removed and released.
    std::weak_ptr<View> weak = weak_from_this();
    auto done = [weak, gen](bool) {
        auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
        if (!self || self->generation_ != gen) return;  // shown again meanwhile
        if (self->removeFromSuperViewOnHide) self->removeFromSuperview();
        if (self->completionBlock) self->completionBlock();
    };
    if (animated)
        View::animate(kFadeDuration, nullptr, done);
    else
        done(true);
}

void ProgressHUD::hide(bool animated, double afterDelay) {
    pendingHide_.cancel();
    std::weak_ptr<View> weak = weak_from_this();
    pendingHide_ = callAfter(afterDelay, [weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) self->hide(animated);
    });
}

void ProgressHUD::showText(const std::string& text, double seconds) {
    mode = HUDMode::Text;
    labelText = text;
    show(true);
    hide(true, seconds);
}

void ProgressHUD::showWaiting(const std::string& text) {
    mode = HUDMode::Indeterminate;
    labelText = text;
    show(true);
}

std::string ProgressHUD::visibleText() const {
    if (detailsLabelText.empty()) return labelText;
    if (labelText.empty()) return detailsLabelText;
    return labelText + "\n" + detailsLabelText;
}

std::string ProgressHUD::describe() const {
    return View::describe() + (mode == HUDMode::Text ? " text-mode" : " spinner") + (showing_ ? " showing" : "");
}

}  // namespace platform

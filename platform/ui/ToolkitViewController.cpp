/*
 * Builds and drives the screen's single progress overlay. makeHUD stores a new overlay in HUD and
 * adds it over the chosen view. Each show call raises the overlay above its siblings and unhides
 * it before passing the text. All three calls do nothing until makeHUD has run.
 */
#include "platform/ui/ToolkitViewController.h"

namespace platform {

namespace {

void bringForward(ProgressHUD& hud) {
    // An overlay without a superview is only unhidden.
    if (auto* parent = hud.superview()) parent->bringSubviewToFront(&hud);
    hud.hidden = false;
}

}  // namespace

std::shared_ptr<ProgressHUD> ToolkitViewController::makeHUD(const std::string& labelText,
                                                            const std::shared_ptr<View>& over) {
    auto host = over ? over : view();
    HUD = std::make_shared<ProgressHUD>(host);
    HUD->labelText = labelText;
    host->addSubview(HUD);
    return HUD;
}

void ToolkitViewController::showProgress(const std::string& text) {
    if (!HUD) return;
    bringForward(*HUD);
    HUD->showWaiting(text);
}

void ToolkitViewController::hideProgress(bool animated) {
    if (HUD) HUD->hide(animated);
}

void ToolkitViewController::showMessage(const std::string& text, double seconds) {
    if (!HUD) return;
    bringForward(*HUD);
    HUD->showText(text, seconds);
}

}  // namespace platform

#include "common/RootViewController.h"

#include "platform/services/UsageAnalytics.h"

void RootViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    platform::UsageAnalytics::shared().beginLogPageView(className());
}

void RootViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    platform::UsageAnalytics::shared().endLogPageView(className());
}

namespace {

void bringForward(platform::ProgressHUD& hud) {
    if (auto* parent = hud.superview()) parent->bringSubviewToFront(&hud);
    hud.hidden = false;
}

}  // namespace

void RootViewController::showProgress(const std::string& text) {
    if (!HUD) return;
    bringForward(*HUD);
    HUD->showWaiting(text);
}

void RootViewController::hideProgress() {
    if (HUD) HUD->hide(true);
}

void RootViewController::showMessage(const std::string& text, double seconds) {
    if (!HUD) return;
    bringForward(*HUD);
    HUD->showText(text, seconds);
}

/*
 * Reports a page view that begins and ends with each appearance of the screen, each report made
 * after the base class has handled the event.
 */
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

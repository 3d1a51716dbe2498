// The fixture of the shop's and the fees' screen tests: the signed-in
// family, the card-payment stand-in reset and no payment notice in flight
// or kept before each test; the stand-in and the notices in flight reset
// again after it.
#pragma once

#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/Inspector.h"
#include "shop/PaymentNotices.h"
#include "support/SignedInTest.h"

namespace shoptest {

class PaymentTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        platform::CardPayment::shared().reset();
        PaymentNotices::resetInFlight();
        platform::UserDefaults::standard().removeObjectForKey("PendingPaymentNotices");
    }
    // A finger on what shows `text`, then the main loop: false when nothing
    // there takes the tap (an inactive button).
    bool fingerOn(const std::string& text) {
        auto target = platform::Inspector(ui.window()).tapTarget(text);
        const bool taken = target && platform::Inspector::tap(target);
        ui.run();
        return taken;
    }
    bool fingerOn(const std::shared_ptr<platform::View>& view) {
        const bool taken = platform::Inspector::tap(view);
        ui.run();
        return taken;
    }
    void TearDown() override {
        platform::CardPayment::shared().reset();
        PaymentNotices::resetInFlight();
        SignedInTest::TearDown();
    }
};

}  // namespace shoptest

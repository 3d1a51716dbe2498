// The fixture of the shop's and the fees' screen tests: the signed-in
// family, the card-payment stand-in reset and no payment notice in flight
// or kept before each test; the stand-in and the notices in flight reset
// again after it.
#pragma once

#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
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
    void TearDown() override {
        platform::CardPayment::shared().reset();
        PaymentNotices::resetInFlight();
        SignedInTest::TearDown();
    }
};

}  // namespace shoptest

// The fixture of the shop's and the fees' screen tests: the signed-in
// family, the card-payment stand-in reset and no payment notice in flight
// or kept before each test; the stand-in and the notices in flight reset
// again after it.
#pragma once

#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/Button.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Label.h"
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
    // Whether a label shows `text` whole on the lines it lays out, none of
    // them cut short with "…" (a text's own line breaks aside).
    bool showsWhole(const std::string& text) {
        auto view = ui.findText(text);
        auto label = std::dynamic_pointer_cast<platform::Label>(view);
        if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) label = button->titleLabel();
        if (!label) return false;
        std::string shown, wanted;
        for (const auto& line : label->displayedLines()) shown += line;
        for (char c : text)
            if (c != '\n') wanted += c;
        return shown == wanted;
    }
    void TearDown() override {
        platform::CardPayment::shared().reset();
        PaymentNotices::resetInFlight();
        SignedInTest::TearDown();
    }
};

}  // namespace shoptest

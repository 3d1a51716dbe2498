// The fixture of the shop's and the fees' screen tests: the signed-in
// family, the card-payment stand-in reset and no payment notice in flight
// or kept before each test; the stand-in and the notices in flight reset
// again after it. The steps of a payment seen from several screens: the
// paying screen left, paid with the server holding its notice, another
// screen opened from a list.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/Button.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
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
    // The parent leaves the paying screen `screen` while the card payment
    // covers it: no finger can go back (the payment takes every touch), so
    // the stack lets the screen go. True when nothing holds it any more;
    // its payment's result must count all the same.
    bool leaveThePayingScreen(std::shared_ptr<platform::ViewController> screen) {
        std::weak_ptr<platform::ViewController> gone = screen;
        screen.reset();
        EXPECT_FALSE(platform::Inspector::tapBack(*nav));
        nav->popViewController(false);
        ui.settle();
        return gone.expired();
    }
    // The card payment under way succeeds and the server holds the
    // payment's notice (`notice`: the request that tells it of the
    // payment) until the test calls peer.release(): every screen can be
    // looked at while the notice is on its way. False when the notice
    // never reached the server.
    bool cardSucceedsWithTheNoticeHeld(const std::string& notice) {
        peer.setReply(notice, testsupport::PeerReply::json(testsupport::ok()).held());
        platform::CardPayment::shared().answer("success");
        return peer.waitForHeld(1);
    }
    // A finger on the first row of `list`: the screen it opens once that
    // screen's own load (`load`, one more than the server had) is
    // answered; null when the load is not answered or the screen on top is
    // no `Screen`.
    template <class Screen>
    std::shared_ptr<Screen> openFirstRow(platform::TableView& list, const std::string& load) {
        const std::size_t loads = packets(load).size() + 1;
        ui.tapRow(list, {0, 0});
        if (!replied(load, load, loads)) {
            ADD_FAILURE() << "the opened screen's " << load << " was not answered";
            return nullptr;
        }
        ui.settle();
        return std::dynamic_pointer_cast<Screen>(top());
    }
    void TearDown() override {
        platform::CardPayment::shared().reset();
        PaymentNotices::resetInFlight();
        SignedInTest::TearDown();
    }
};

}  // namespace shoptest

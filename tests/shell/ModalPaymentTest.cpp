// The confirm-order screen while its card payment waits and once its result
// shows, against the application-server peer: as on the phone, the card
// payment's screens and the result alert take every touch, so no road
// beneath them (going back, "确认" again) orders or pays a second time.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/Inspector.h"
#include "shop/OrderViewController.h"
#include "shop/PaymentNotices.h"
#include "shop/ShopModels.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

class ModalPaymentTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        CardPayment::shared().reset();
        PaymentNotices::resetInFlight();
        UserDefaults::standard().removeObjectForKey("PendingPaymentNotices");
    }
    void TearDown() override {
        CardPayment::shared().reset();
        PaymentNotices::resetInFlight();
        SignedInTest::TearDown();
    }
    // The confirm-order screen of one book (no delivery address), pushed
    // over a first screen, "确认" tapped and the order's transaction TN1
    // handed to the card payment, which waits.
    std::shared_ptr<OrderViewController> orderWaitingForTheCard() {
        auto order = std::make_shared<OrderViewController>();
        order->commodityDetail = CommodityDetail::commodityDetailWithDict({{"commName", "英语绘本"},
                                                                           {"commCode", "G1"},
                                                                           {"commType", "V"},
                                                                           {"commPrice", "19.90"},
                                                                           {"surplus", "50"},
                                                                           {"mchntCode", "M1"}});
        order->merchantCode = "M1";
        showInStack(std::make_shared<ViewController>());
        nav->pushViewController(order, false);
        ui.settle();
        peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
        EXPECT_TRUE(ui.tap(order->confirmButton));
        EXPECT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
        EXPECT_TRUE(CardPayment::shared().isWaiting());
        return order;
    }
    // What a finger does beneath: each refused, and nothing more sent.
    void fingersBeneathAreRefused(const std::shared_ptr<OrderViewController>& order, const std::string& blocker) {
        auto inTheWay = Inspector::inTheWay();
        ASSERT_TRUE(inTheWay);
        EXPECT_EQ(inTheWay->rfind(blocker, 0), 0u) << *inTheWay;
        EXPECT_FALSE(Inspector::tapBack(*nav));
        EXPECT_FALSE(Inspector::tap(order->confirmButton));
        EXPECT_FALSE(Inspector::tapRow(*order->myTableView, {0, 0}));
        // The screen driver refuses them as a test failure that names what is in the way.
        EXPECT_NONFATAL_FAILURE(ui.tapBack(*nav), blocker);
        EXPECT_NONFATAL_FAILURE(ui.tap(order->confirmButton), blocker);
        ui.settle();
        EXPECT_EQ(top(), order);
        // Nothing actionable beneath is listed.
        for (const auto& item : Inspector().describeScreen().items)
            EXPECT_TRUE(item.kind == ScreenItem::Kind::Label || item.kind == ScreenItem::Kind::Prompt) << item.text;
        EXPECT_EQ(packets("SAVEPORDER").size(), 1u);
        EXPECT_TRUE(packets("PAYNOPAYORDER").empty());
        EXPECT_TRUE(packets("CREATEPAYRECORD").empty());
        EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
    }
};

TEST_F(ModalPaymentTest, WhileTheCardPaymentWaitsTheScreenCannotBeLeftOrConfirmedAgain) {
    auto order = orderWaitingForTheCard();
    ASSERT_TRUE(order);
    fingersBeneathAreRefused(order, "waiting for an answer: card payment TN1");
    // The payment's own answer is taken; then the screen is free again.
    EXPECT_EQ(CardPayment::shared().answer("cancel"), "");
    ASSERT_TRUE(ui.alert());
    EXPECT_TRUE(ui.pressAlertButton(0));
    EXPECT_FALSE(Inspector::inTheWay());
    EXPECT_TRUE(ui.tapBack(*nav));
    ui.settle();
    EXPECT_NE(top(), order);
    EXPECT_EQ(packets("SAVEPORDER").size(), 1u);
}

TEST_F(ModalPaymentTest, UnderTheSuccessAlertOfARefusedNoticeNothingIsOrderedAgain) {
    auto order = orderWaitingForTheCard();
    ASSERT_TRUE(order);
    peer.setReply("PAYORDERNOTICE", PeerReply::json(refused("订单状态异常")));
    EXPECT_EQ(CardPayment::shared().answer("success"), "");
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE"));
    ui.settle();
    ASSERT_TRUE(ui.alert());
    EXPECT_NE(ui.alert()->describe().find("支付成功"), std::string::npos) << ui.alert()->describe();
    fingersBeneathAreRefused(order, "an alert is showing: alert 1: 确定");
    EXPECT_TRUE(ui.pressAlertButton("确定"));
    ui.settle();
    EXPECT_NE(top(), order);
    EXPECT_EQ(packets("SAVEPORDER").size(), 1u);
}

}  // namespace

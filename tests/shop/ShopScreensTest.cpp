// The shop's screens against the application-server peer: the categories
// with their refusals, the commodity with its variant sheet, the
// confirm order with the exact order, each card-payment result, the payment
// notice that is kept when it fails and sent again, the order list and the
// order detail.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/SignedInSession.h"
#include "common/ZorvoDBClient.h"
#include "platform/AppHome.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
#include "shop/AddressBook.h"
#include "shop/AddressListController.h"
#include "shop/CommodityDetailController.h"
#include "shop/OrderDetailViewController.h"
#include "shop/OrderListViewController.h"
#include "shop/OrderViewController.h"
#include "shop/PaymentNotices.h"
#include "shop/ServiceViewController.h"
#include "support/AbsurdNumbers.h"
#include "support/DamagedDatabase.h"
#include "support/SignedInTest.h"
#include "tests/shop/PaymentTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

class ShopScreensTest : public shoptest::PaymentTest {
protected:
    template <class T>
    std::shared_ptr<T> topAs() {
        ui.settle();
        return std::dynamic_pointer_cast<T>(top());
    }
    static void storeAddress() {
        auto c = std::make_shared<ContactManInfo>();
        c->objId = "0001";
        c->name = "李建国";
        c->tel = "13800000000";
        c->address = "阳光路 1 号";
        AddressBook::save(c);
    }
    static Json commodityReply(Json specifs) {
        return ok({{"commdity",
                    {{"commName", "英语绘本"},
                     {"commCode", "G1"},
                     {"commType", "C"},
                     {"commPrice", "19.90"},
                     {"surplus", "50"},
                     {"commBrief", "适合 6 岁以上"},
                     {"mchntCode", "M1"},
                     {"mchntName", "阳光书店"},
                     {"commShowImgs", "a.jpg,b.jpg"}}},
                   {"specifs", std::move(specifs)}});
    }
    // The detail screen of the commodity "G1", shown with `reply` as the
    // server's answer; null when the answer did not arrive.
    std::shared_ptr<CommodityDetailController> showCommodity(const Json& reply) {
        peer.setReply("FINDCOMMDITYDETAILS", PeerReply::json(reply));
        auto detail = std::make_shared<CommodityDetailController>();
        detail->commodity = std::make_shared<Commodity>();
        detail->commodity->commCode = "G1";
        showInStack(detail);
        return replied("FINDCOMMDITYDETAILS", "FINDCOMMDITYDETAILS", ++commoditiesShown_) ? detail : nullptr;
    }
    std::size_t commoditiesShown_ = 0;  // by showCommodity
    // The confirm-order screen for the commodity of commodityReply, through
    // the detail's sheet with the second specification (精装, 19.90) and
    // `quantity`.
    std::shared_ptr<OrderViewController> openConfirmOrder(int quantity = 3) {
        peer.setReply(
            "FINDCOMMDITYDETAILS",
            PeerReply::json(commodityReply(Json::array(
                {{{"specifNote", "平装"}, {"specifCode", "S1"}, {"specifAmount", "9.95"}, {"specifSurplus", "10"}},
                 {{"specifNote", "精装"}, {"specifCode", "S2"}, {"specifAmount", "19.90"}, {"specifSurplus", "5"}}}))));
        auto detail = std::make_shared<CommodityDetailController>();
        detail->commodity = std::make_shared<Commodity>();
        detail->commodity->commCode = "G1";
        detail->commodity->commName = "英语绘本";
        showInStack(detail);
        EXPECT_TRUE(replied("FINDCOMMDITYDETAILS", "FINDCOMMDITYDETAILS"));
        EXPECT_EQ(packets("FINDCOMMDITYDETAILS").at(0),
                  R"({"requestType":"FINDCOMMDITYDETAILS","commdityCode":"G1","parentCode":"P1"})");
        EXPECT_EQ(detail->myTableView->numberOfRows(1), 7);
        // The bottom button opens the sheet until a specification is taken.
        ui.tap("立即购买");
        ui.settle();
        auto sheet = detail->specificationMenu;
        EXPECT_TRUE(sheet && sheet->isVisible());
        ui.tap(sheet->buyBtn);
        EXPECT_EQ(ui.hudText(), "请选择产品规格");
        ui.settle();  // the message holds the screen while it shows
        ui.tap(sheet->optionButtons.at(1));
        EXPECT_EQ(sheet->priceLabel->text, "￥19.90");
        EXPECT_EQ(sheet->kuCunLabel->text, "库存5件");
        for (int n = 1; n < quantity; ++n) ui.tap(sheet->plusBtn);
        EXPECT_EQ(sheet->numCountLab->text, std::to_string(quantity));
        ui.tap(sheet->buyBtn);
        ui.advance(0.6);
        ui.settle();
        return std::dynamic_pointer_cast<OrderViewController>(top());
    }
    // The commodity of commodityReply with the specifications 平装 and 精装,
    // pushed above a plain screen (so that going back leaves it); null when
    // the server's answer did not arrive.
    std::shared_ptr<CommodityDetailController> showCommodityAboveAScreen() {
        peer.setReply(
            "FINDCOMMDITYDETAILS",
            PeerReply::json(commodityReply(Json::array(
                {{{"specifNote", "平装"}, {"specifCode", "S1"}, {"specifAmount", "9.95"}, {"specifSurplus", "10"}},
                 {{"specifNote", "精装"}, {"specifCode", "S2"}, {"specifAmount", "19.90"}, {"specifSurplus", "5"}}}))));
        showInStack(std::make_shared<ViewController>());
        auto detail = std::make_shared<CommodityDetailController>();
        detail->commodity = std::make_shared<Commodity>();
        detail->commodity->commCode = "G1";
        nav->pushViewController(detail, true);
        ui.settle();
        return replied("FINDCOMMDITYDETAILS", "FINDCOMMDITYDETAILS", ++commoditiesShown_) ? detail : nullptr;
    }
    // The commodity above, with 平装 bought in its variant sheet: the sheet
    // hands over to the confirm order half a second later.
    std::shared_ptr<CommodityDetailController> buyPaperbackInTheSheet() {
        auto detail = showCommodityAboveAScreen();
        if (!detail) return nullptr;
        ui.tap("立即购买");
        ui.settle();
        ui.tap("平装");
        ui.tap(detail->specificationMenu->buyBtn);
        return detail;
    }
    // Whether the sheet is listed or drawn: its view in the window, or any
    // of its views among those a user sees.
    bool sheetShows(SpecificationViewController& sheet) const {
        if (sheet.view()->window()) return true;
        for (auto& v : ui.findAll<View>())
            if (v->isDescendantOf(sheet.view().get())) return true;
        return false;
    }
};

TEST_F(ShopScreensTest, CategoriesShowThreeToARowAndARefusalLeavesThemPullable) {
    SignedInSession::shared()->all_Banners = {};
    peer.queueReply("FINDMCHNTCATEGORYLIST", PeerReply::json(refused("暂无分类")));
    peer.queueReply("FINDMCHNTCATEGORYLIST", PeerReply::close());
    Json four = Json::array();
    for (int i = 1; i <= 4; ++i)
        four.push_back({{"categoryName", "分类" + std::to_string(i)}, {"categoryCode", "C" + std::to_string(i)}});
    peer.queueReply("FINDMCHNTCATEGORYLIST", PeerReply::json(ok(four)));
    auto screen = std::make_shared<ServiceViewController>();
    showInStack(screen);
    ui.advance(0.5);  // the first load starts half a second after the screen
    ASSERT_TRUE(replied("FINDMCHNTCATEGORYLIST", "FINDMCHNTCATEGORYLIST"));
    EXPECT_EQ(packets("FINDMCHNTCATEGORYLIST").at(0), R"({"requestType":"FINDMCHNTCATEGORYLIST","parentCode":"P1"})");
    EXPECT_EQ(ui.hudText(), "暂无分类");
    EXPECT_TRUE(ui.sees("教育服务还没有任何内容哦～"));
    EXPECT_EQ(screen->myTableView->numberOfRows(0), 0);
    // The list stays pullable: a failure, then the categories.
    EXPECT_FALSE(screen->myTableView->hidden);
    ui.settle();
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("FINDMCHNTCATEGORYLIST", "FINDMCHNTCATEGORYLIST", 2));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    ui.settle();
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("FINDMCHNTCATEGORYLIST", "FINDMCHNTCATEGORYLIST", 3));
    ui.settle();
    EXPECT_EQ(screen->myTableView->numberOfRows(0), 3);  // the banner row and two rows of tiles
    EXPECT_FALSE(ui.sees("教育服务还没有任何内容哦～"));
    // The fourth category is the first tile of the third row; it opens its merchants.
    peer.setReply("FINDMERCHANTLIST", PeerReply::json(ok({{"merchants", Json::array()}})));
    ui.tap("分类4");
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDMERCHANTLIST", "FINDMERCHANTLIST"));
    EXPECT_EQ(packets("FINDMERCHANTLIST").at(0),
              R"({"requestType":"FINDMERCHANTLIST","categoryCode":"C4","pageNumber":"1","parentCode":"P1"})");
}

TEST_F(ShopScreensTest, ASpecificationAndQuantityBecomeTheExactOrderAndAPaidOrderIsNoticed) {
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->title, "确认订单");
    // 3 × 19.90 exactly, and again after - and +.
    EXPECT_EQ(order->totalLabel->text, "合计：￥59.70");
    EXPECT_TRUE(ui.sees("收货人：李建国   13800000000"));
    // The message is still being typed when "确认" is tapped.
    ASSERT_TRUE(order->noteField->becomeFirstResponder());
    ASSERT_TRUE(order->noteField->typeText("请尽快发货"));
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    peer.setReply("PAYORDERNOTICE", PeerReply::json(ok()));
    ui.tap(order->confirmButton);
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    EXPECT_EQ(packets("SAVEPORDER").at(0),
              R"({"requestType":"SAVEPORDER","amount":59.7,"memberCode":"P1","merchantCode":"M1","memberType":"P",)"
              R"("commCode":"G1","specifCode":"S2","buyCount":3,"orderDesc":"请尽快发货","contactsName":"李建国",)"
              R"("contactsPhone":"13800000000","receiptAddress":"阳光路 1 号","isUseBalance":"N","expressWay":"E",)"
              R"("paymentMode":"YL","balanceAmount":"0","parentCode":"P1"})");
    ASSERT_EQ(CardPayment::shared().starts().size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts()[0].tn, "TN1");
    EXPECT_EQ(CardPayment::shared().starts()[0].mode, "00");
    EXPECT_EQ(CardPayment::shared().starts()[0].screen, "OrderViewController");

    NotificationCenter::defaultCenter().setRecording(true);
    EXPECT_EQ(CardPayment::shared().answer("success"), "");
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE"));
    EXPECT_EQ(packets("PAYORDERNOTICE").at(0),
              R"({"requestType":"PAYORDERNOTICE","orderNum":"ON1","merchantCode":"M1","amount":59.7,)"
              R"("memberCode":"P1","memberType":"P","parentCode":"P1"})");
    EXPECT_TRUE(PaymentNotices::pending().empty());
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "支付成功" [确定])");
    ui.pressAlertButton("确定");
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<CommodityDetailController>(top()));
}

TEST_F(ShopScreensTest, EachPaymentResultIsToldAndOnlySuccessLeaves) {
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    struct Case {
        const char* result;
        const char* alert;
    };
    const Case cases[] = {
        {"fail", R"(Alert "提示" / "支付结果：fail" [确定])"},
        {"cancel", R"(Alert "提示" / "支付取消" [确定])"},
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        ui.tap(order->confirmButton);
        ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER", ++n));
        ASSERT_TRUE(CardPayment::shared().isWaiting());
        CardPayment::shared().answer(c.result);
        ui.run();
        ASSERT_TRUE(ui.alert());
        EXPECT_EQ(ui.alert()->describe(), c.alert);
        ui.pressAlertButton("确定");
        ui.settle();
        EXPECT_EQ(top(), order);
    }
    EXPECT_TRUE(packets("PAYORDERNOTICE").empty());
    // A refused order and a network failure start no payment.
    peer.setReply("SAVEPORDER", PeerReply::json(refused("库存不足")));
    ui.tap(order->confirmButton);
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER", ++n));
    EXPECT_EQ(ui.hudText(), "库存不足");
    peer.setReply("SAVEPORDER", PeerReply::close());
    ui.settle();
    ui.tap(order->confirmButton);
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER", ++n));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    EXPECT_EQ(CardPayment::shared().starts().size(), 2u);
}

// The card network has the money: a notice the server did not take is kept
// and sent again when an order screen opens, until it is taken.
TEST_F(ShopScreensTest, AFailedPaymentNoticeIsKeptAndSentAgain) {
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    peer.queueReply("PAYORDERNOTICE", PeerReply::close());
    ui.tap(order->confirmButton);
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    CardPayment::shared().answer("success");
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE"));
    ASSERT_EQ(PaymentNotices::pending().size(), 1u);
    EXPECT_EQ(ui.hudText(), "支付成功，正在等待服务器确认，稍后会自动重新通知");
    ui.pressAlertButton("确定");
    ui.settle();

    // The order list sends it again when it opens; the server takes it now.
    peer.queueReply("PAYORDERNOTICE", PeerReply::json(refused("")));
    peer.setReply("PAYORDERNOTICE", PeerReply::json(ok()));
    peer.setReply("FINDPAYORDERLIST", PeerReply::json(ok({{"payOrders", Json::array()}})));
    nav->pushViewController(std::make_shared<OrderListViewController>(), false);
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE", 2));
    EXPECT_EQ(PaymentNotices::pending().size(), 1u);  // refused without a reason: still kept
    nav->pushViewController(std::make_shared<OrderListViewController>(), false);
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE", 3));
    EXPECT_TRUE(PaymentNotices::pending().empty());
    auto sent = packets("PAYORDERNOTICE");
    EXPECT_EQ(sent.at(0), sent.at(2));
}

// The plug-in outlives the confirm-order screen: a success that comes after
// the parent went back is still noticed, kept while the server is down, and
// the order then says it awaits the server and offers no second payment,
// until the notice, sent again once the server answers, is taken.
TEST_F(ShopScreensTest, ASuccessAfterGoingBackIsNoticedAndTheOrderAwaitsTheServer) {
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    peer.queueReply("PAYORDERNOTICE", PeerReply::close());
    ui.tap(order->confirmButton);
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    ASSERT_TRUE(leaveThePayingScreen(std::move(order)));

    NotificationCenter::defaultCenter().setRecording(true);
    EXPECT_EQ(CardPayment::shared().answer("success"), "");
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE"));
    const char* notice = R"({"requestType":"PAYORDERNOTICE","orderNum":"ON1","merchantCode":"M1","amount":59.7,)"
                         R"("memberCode":"P1","memberType":"P","parentCode":"P1"})";
    EXPECT_EQ(packets("PAYORDERNOTICE").at(0), notice);
    ASSERT_EQ(PaymentNotices::pending(), std::vector<std::string>{notice});
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "支付成功，正在等待服务器确认，稍后会自动重新通知" [确定])");
    ui.pressAlertButton("确定");
    // "NotificationPayPost" names the screen weakly, never by a raw pointer.
    std::size_t payPosts = 0;
    for (const auto& n : NotificationCenter::defaultCenter().posted())
        if (n.name == "NotificationPayPost") {
            ++payPosts;
            EXPECT_TRUE(std::any_cast<std::weak_ptr<ViewController>>(&n.object));
        }
    EXPECT_EQ(payPosts, 1u);

    // The server still has the order unpaid; the list says it awaits the
    // server while the notice, sent again, is on its way.
    auto unpaidOrder = [](const char* state, const char* depict) {
        Json o = {{"orderCode", "O1"},
                  {"orderNum", "ON1"},
                  {"orderState", state},
                  {"orderType", "O"},
                  {"stateDepict", depict},
                  {"mchntCode", "M1"},
                  {"amount", "59.70"},
                  {"expressWay", "E"},
                  {"orderComms", Json::array({{{"commName", "英语绘本"}, {"buyCount", "3"}, {"unitPrice", "19.90"}}})}};
        return o;
    };
    peer.queueReply("PAYORDERNOTICE", PeerReply::close());            // when the list opens
    peer.queueReply("PAYORDERNOTICE", PeerReply::json(ok()).held());  // when the server answers again
    peer.setReply("FINDPAYORDERLIST", PeerReply::json(ok({{"payOrders", Json::array({unpaidOrder("N", "待付款")})}})));
    auto list = std::make_shared<OrderListViewController>();
    nav->pushViewController(list, false);
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE", 2));
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST"));
    ASSERT_TRUE(peer.waitForHeld(1));  // the list's answer sent the notice again
    EXPECT_TRUE(showsWhole("待确认"));
    EXPECT_FALSE(ui.sees("待付款"));
    peer.setReply(
        "FINDORDERDETAILS",
        PeerReply::json(ok({{"order", unpaidOrder("N", "待付款")}, {"merchant", {{"mchntName", "阳光书店"}}}})));
    auto detail = openFirstRow<OrderDetailViewController>(*list->myTableView, "FINDORDERDETAILS");
    ASSERT_TRUE(detail);
    EXPECT_TRUE(ui.sees("待确认"));
    EXPECT_FALSE(ui.sees("支付"));
    EXPECT_FALSE(ui.sees("取消订单"));
    EXPECT_TRUE(packets("PAYNOPAYORDER").empty());

    // The server takes the notice: nothing is kept and the list loads again.
    peer.setReply("FINDPAYORDERLIST", PeerReply::json(ok({{"payOrders", Json::array({unpaidOrder("P", "已付款")})}})));
    peer.release();
    ASSERT_TRUE(until([] { return PaymentNotices::pending().empty(); }));
    ui.tapBack(*nav);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST", 2));
    EXPECT_TRUE(ui.sees("已付款"));
    EXPECT_FALSE(ui.sees("待确认"));
    auto sent = packets("PAYORDERNOTICE");
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& text : sent) EXPECT_EQ(text, notice);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// "确认" and "支付" take no second tap from their tap to the payment's
// result: neither while the request is on its way (the peer holds its
// reply) nor while the card prompt waits. One order, one transaction, one
// card payment; once the payment is cancelled a tap orders again.
TEST_F(ShopScreensTest, ASecondTapBeforeThePaymentEndsOrdersAndPaysNothingMore) {
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})).held());
    ui.tap(order->confirmButton);
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_FALSE(fingerOn(order->confirmButton));
    peer.release();
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    EXPECT_FALSE(fingerOn(order->confirmButton));  // the card prompt waits
    EXPECT_EQ(packets("SAVEPORDER").size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
    CardPayment::shared().answer("cancel");
    ui.pressAlertButton("确定");
    ui.settle();
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    EXPECT_TRUE(fingerOn(order->confirmButton));  // a new attempt after the cancel
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER", 2));
    EXPECT_EQ(CardPayment::shared().starts().size(), 2u);
    CardPayment::shared().answer("cancel");
    ui.pressAlertButton("确定");
    ui.tapBack(*nav);
    ui.settle();

    Json unpaid = {{"orderCode", "O1"},       {"orderNum", "ON1"}, {"orderState", "N"}, {"orderType", "O"},
                   {"stateDepict", "待付款"}, {"mchntCode", "M1"}, {"amount", "59.70"}, {"expressWay", "E"}};
    peer.setReply("FINDORDERDETAILS",
                  PeerReply::json(ok({{"order", unpaid}, {"merchant", {{"mchntName", "阳光书店"}}}})));
    auto detail = std::make_shared<OrderDetailViewController>();
    detail->orderCode = "O1";
    nav->pushViewController(detail, false);
    ASSERT_TRUE(replied("FINDORDERDETAILS", "FINDORDERDETAILS"));
    peer.setReply("PAYNOPAYORDER", PeerReply::json(ok({{"tn", "TN2"}, {"mode", "00"}, {"orderNum", "ON1"}})).held());
    ui.tap("支付");
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_FALSE(fingerOn("支付"));
    EXPECT_FALSE(fingerOn("取消订单"));
    peer.release();
    ASSERT_TRUE(replied("PAYNOPAYORDER", "PAYNOPAYORDER"));
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    EXPECT_FALSE(fingerOn("支付"));
    EXPECT_FALSE(fingerOn("取消订单"));
    EXPECT_EQ(packets("PAYNOPAYORDER").size(), 1u);
    EXPECT_TRUE(packets("CANCLEORDER").empty());
    EXPECT_EQ(CardPayment::shared().starts().size(), 3u);
    EXPECT_EQ(CardPayment::shared().starts().back().tn, "TN2");
    CardPayment::shared().answer("fail");
    ui.pressAlertButton("确定");
    ui.settle();
    peer.setReply("PAYNOPAYORDER", PeerReply::json(ok({{"tn", "TN2"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    EXPECT_TRUE(fingerOn("支付"));
    ASSERT_TRUE(replied("PAYNOPAYORDER", "PAYNOPAYORDER", 2));
}

// What the server is told was paid is what the order asked for. While the
// order is on its way the overlay holds the screen: "+" takes no finger and
// says so, the navigation bar stays free. And whatever changes the quantity
// meanwhile (the stepper's own action, run beneath), the paid order's notice
// carries the amount its request carried, for the order its reply named.
TEST_F(ShopScreensTest, ThePaidOrdersNoticeCarriesTheAmountItsOrderAskedFor) {
    storeAddress();
    auto order = openConfirmOrder(1);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->totalLabel->text, "合计：￥19.90");
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "N101"}})).held());
    peer.setReply("PAYORDERNOTICE", PeerReply::json(ok()));
    ui.tap("确认");
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_EQ(ui.hudText(), "正在提交订单...");
    for (int i = 0; i < 2; ++i) {
        EXPECT_NONFATAL_FAILURE(ui.tap("+"), "tap: the overlay is showing: 正在提交订单... (wait for it to go)");
        EXPECT_FALSE(fingerOn("+"));
        EXPECT_FALSE(fingerOn("-"));
    }
    EXPECT_EQ(order->numCountLab->text, "1");
    EXPECT_EQ(order->totalLabel->text, "合计：￥19.90");
    EXPECT_TRUE(Inspector::inTheWayOf(*order->noteField));
    EXPECT_FALSE(Inspector::inTheWayOf(*nav->navigationBar()));

    order->pressAddBtn();
    order->pressAddBtn();
    EXPECT_EQ(order->totalLabel->text, "合计：￥59.70");
    peer.release();
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    ASSERT_EQ(packets("SAVEPORDER").size(), 1u);
    EXPECT_NE(packets("SAVEPORDER").at(0).find(R"("amount":19.9,)"), std::string::npos) << packets("SAVEPORDER")[0];
    EXPECT_NE(packets("SAVEPORDER").at(0).find(R"("specifCode":"S2","buyCount":1,)"), std::string::npos);
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    EXPECT_EQ(CardPayment::shared().answer("success"), "");
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE"));
    EXPECT_EQ(packets("PAYORDERNOTICE").at(0),
              R"({"requestType":"PAYORDERNOTICE","orderNum":"N101","merchantCode":"M1","amount":19.9,)"
              R"("memberCode":"P1","memberType":"P","parentCode":"P1"})");
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// Going back beneath the overlay works: the navigation bar is above the
// screen it covers. The order on its way is the one request; its reply
// starts no payment for a screen that has gone.
TEST_F(ShopScreensTest, BackBeneathTheOverlayLeavesWithTheOneOrderSent) {
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})).held());
    ui.tap("确认");
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_EQ(ui.hudText(), "正在提交订单...");
    // Listed: nothing beneath the overlay is numbered; the bar's back button is.
    bool back = false;
    for (const auto& item : Inspector().describeScreen().items) {
        if (!item.number) continue;
        EXPECT_FALSE(item.view->isDescendantOf(order->view().get())) << item.text;
        back = back || item.view->isDescendantOf(nav->navigationBar().get());
    }
    EXPECT_TRUE(back);
    EXPECT_TRUE(ui.tapBack(*nav));
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<CommodityDetailController>(top()));
    std::weak_ptr<OrderViewController> gone = order;
    order.reset();
    peer.release();
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(packets("SAVEPORDER").size(), 1u);
    EXPECT_LE(CardPayment::shared().starts().size(), 1u);
}

// An order reply that says success but carries no order starts no payment
// and is said as a failure; so does one without a transaction.
TEST_F(ShopScreensTest, ASuccessWithoutAnOrderStartsNoPayment) {
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    const char* fixtures[] = {
        R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":null})",
        R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功"})",
        R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":{"tn":"","mode":"00","orderNum":"ON1"}})",
    };
    std::size_t n = 0;
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        peer.setReply("SAVEPORDER", PeerReply::text(fixture, "application/json"));
        ui.settle();
        ui.tap(order->confirmButton);
        ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER", ++n));
        EXPECT_EQ(ui.hudText(), "未取得订单，支付未开始，请稍后再试");
        EXPECT_FALSE(ui.alert());
    }
    EXPECT_TRUE(CardPayment::shared().starts().empty());
    EXPECT_TRUE(PaymentNotices::pending().empty());
}

// A notice the server refuses after the card network took the money is
// never forgotten: "系统繁忙" and a restarted server's "缴费记录不存在" read
// alike, and a second charge is the worst outcome. The order awaits the
// server and offers no payment, shows the server's message with the line
// to contact the school, and the notice goes out again only when that order
// is opened and at sign-in, not with every answer. Another parent's kept
// notice is never sent.
TEST_F(ShopScreensTest, ARefusedNoticeIsKeptShownOnItsOrderAndSentWhenTheOrderOpensOrAtSignIn) {
    const std::string other = R"({"requestType":"PAYORDERNOTICE","orderNum":"ON9","merchantCode":"M1","amount":1,)"
                              R"("memberCode":"P2","memberType":"P","parentCode":"P2"})";
    const std::string notice = R"({"requestType":"PAYORDERNOTICE","orderNum":"ON1","merchantCode":"M1","amount":59.7,)"
                               R"("memberCode":"P1","memberType":"P","parentCode":"P1"})";
    UserDefaults::standard().setObject("PendingPaymentNotices", Json::array({other}));
    storeAddress();
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    peer.setReply("PAYORDERNOTICE", PeerReply::json(refused("99", "系统繁忙，请稍后再试")));
    ui.tap(order->confirmButton);
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    CardPayment::shared().answer("success");
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE"));
    EXPECT_EQ(ui.hudText(), "系统繁忙，请稍后再试\n如长时间未确认，请联系学校");
    EXPECT_EQ(PaymentNotices::pending(), (std::vector<std::string>{other, notice}));
    ui.pressAlertButton("确定");
    ui.settle();

    // The list shows the order awaiting the server; neither its opening nor
    // its answer sends the refused notice.
    Json unpaid = {{"orderCode", "O1"},       {"orderNum", "ON1"}, {"orderState", "N"}, {"orderType", "O"},
                   {"stateDepict", "待付款"}, {"mchntCode", "M1"}, {"amount", "59.70"}, {"expressWay", "E"}};
    peer.setReply("FINDPAYORDERLIST", PeerReply::json(ok({{"payOrders", Json::array({unpaid})}})));
    auto list = std::make_shared<OrderListViewController>();
    nav->pushViewController(list, false);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST"));
    ui.settle();
    EXPECT_TRUE(showsWhole("待确认"));
    EXPECT_FALSE(ui.sees("待付款"));
    EXPECT_EQ(packets("PAYORDERNOTICE").size(), 1u);

    // Opening the order sends it again; the restarted server refuses it too.
    peer.setReply("PAYORDERNOTICE", PeerReply::json(refused("99", "缴费记录不存在")));
    peer.setReply("FINDORDERDETAILS",
                  PeerReply::json(ok({{"order", unpaid}, {"merchant", {{"mchntName", "阳光书店"}}}})));
    ui.tapRow(*list->myTableView, {0, 0});
    ASSERT_TRUE(replied("FINDORDERDETAILS", "FINDORDERDETAILS"));
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE", 2));
    ui.settle();
    auto detail = topAs<OrderDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(showsWhole("待确认"));
    EXPECT_TRUE(showsWhole("缴费记录不存在\n如长时间未确认，请联系学校"));
    EXPECT_FALSE(ui.sees("支付"));
    EXPECT_FALSE(ui.sees("取消订单"));
    ui.tapBack(*nav);
    ui.settle();
    ui.pullToRefresh(*list->myTableView);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST", 2));
    ui.run();
    EXPECT_EQ(packets("PAYORDERNOTICE").size(), 2u);

    // At sign-in it goes out again; taken now, it is forgotten and the order
    // is the server's again.
    peer.setReply("PAYORDERNOTICE", PeerReply::json(ok()));
    peer.setReply("PARENTLOGIN", PeerReply::json(testsupport::familyLoginReply()));
    bool signedIn = false;
    sendParentLogin("13800000000", "D",
                    [&](const ServerReply& r, const std::shared_ptr<LogInResult>&) { signedIn = r.succeeded(); });
    ASSERT_TRUE(replied("PARENTLOGIN", "httpLogInFormat"));
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE", 3));
    ASSERT_TRUE(until([&] { return PaymentNotices::pending() == std::vector<std::string>{other}; }));
    for (const auto& sent : packets("PAYORDERNOTICE")) EXPECT_EQ(sent, notice);
    EXPECT_TRUE(packets("PAYNOPAYORDER").empty());
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// The confirm order's "+" stops at the stock the sheet stops at.
TEST_F(ShopScreensTest, TheConfirmOrderStepperStopsAtTheStock) {
    auto order = openConfirmOrder();  // 精装, stock 5, quantity 3
    ASSERT_TRUE(order);
    for (int i = 0; i < 4; ++i) order->pressAddBtn();
    EXPECT_EQ(order->goodsCount, 5);
    EXPECT_EQ(order->totalLabel->text, "合计：￥99.50");
    EXPECT_EQ(ui.hudText(), "已达到最大购买数量");
}

// Only the stock bounds the quantity: beyond 99 when the stock allows it,
// no bound when the stock is no whole number, and a stock of 0 cannot be
// ordered at all (the sheet's "立即购买" and the confirm order say so and
// nothing is sent).
TEST_F(ShopScreensTest, OnlyTheStockBoundsTheQuantityAndAStockOfNoneOrdersNothing) {
    storeAddress();
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    struct Case {
        const char* stock;
        int taps;
        int quantity;
    };
    const Case cases[] = {{"150", 160, 150}, {"", 120, 121}, {"件", 120, 121}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        Json commodity = commodityReply(Json::array());
        commodity["RESULT"]["commdity"]["surplus"] = c.stock;
        ASSERT_TRUE(showCommodity(commodity));
        ui.tap("立即购买");
        auto order = topAs<OrderViewController>();
        ASSERT_TRUE(order);
        for (int i = 0; i < c.taps; ++i) order->pressAddBtn();
        EXPECT_EQ(order->goodsCount, c.quantity);
        EXPECT_TRUE(ui.sees("x" + std::to_string(c.quantity)));
    }

    // A variant whose stock is "0": the sheet's buy says so and opens nothing.
    auto detail = showCommodity(commodityReply(Json::array(
        {{{"specifNote", "平装"}, {"specifCode", "S1"}, {"specifAmount", "9.95"}, {"specifSurplus", "0"}}})));
    ASSERT_TRUE(detail);
    ui.tap("立即购买");
    ui.settle();
    auto sheet = detail->specificationMenu;
    ASSERT_TRUE(sheet);
    ui.tap(sheet->optionButtons.at(0));
    EXPECT_EQ(sheet->kuCunLabel->text, "库存0件");
    ui.tap(sheet->plusBtn);
    EXPECT_EQ(ui.hudText(), "暂无库存，无法购买");
    EXPECT_EQ(sheet->goodsNum, 1);
    ui.settle();  // the message holds the screen while it shows
    ui.tap(sheet->buyBtn);
    EXPECT_EQ(ui.hudText(), "暂无库存，无法购买");
    ui.advance(1.0);
    EXPECT_EQ(top(), detail);

    // Closed with that variant chosen, the bottom button goes to the confirm
    // order, which orders nothing.
    ui.tap(sheet->closeBtn);
    ui.settle();
    ui.tap("立即购买");
    auto order = topAs<OrderViewController>();
    ASSERT_TRUE(order);
    order->pressAddBtn();
    EXPECT_EQ(ui.hudText(), "暂无库存，无法购买");
    EXPECT_EQ(order->goodsCount, 1);
    ui.settle();
    ui.tap(order->confirmButton);
    EXPECT_EQ(ui.hudText(), "暂无库存，无法购买");
    ui.run();
    EXPECT_TRUE(packets("SAVEPORDER").empty());
    EXPECT_TRUE(CardPayment::shared().starts().empty());
}

TEST_F(ShopScreensTest, TheQuantityIsBoundedAndTheSheetFollowsTheLastShowOrHideWhileItSlides) {
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    ui.tapBack(*nav);
    ui.settle();
    auto detail = std::dynamic_pointer_cast<CommodityDetailController>(top());
    ASSERT_TRUE(detail);
    auto sheet = detail->specificationMenu;
    detail->showMenu();
    EXPECT_TRUE(sheet->isAnimating());
    sheet->hide();  // while it slides up: it slides down and goes
    ui.settle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->isAnimating());
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_TRUE(detail->view()->transform.isIdentity());
    // Stock 5 for the chosen specification: no more than 5.
    detail->showMenu();
    ui.settle();
    EXPECT_TRUE(sheet->isVisible());
    // The screen behind shrinks to 90 % while the sheet shows, and its
    // pictures and texts show where the shrunk screen puts them.
    EXPECT_EQ(detail->view()->transform, Transform::scale(0.9, 0.9));
    const Rect whole = detail->view()->frame();
    const Point corner = detail->view()->convertPoint({0, 0}, detail->view()->superview());
    EXPECT_NEAR(corner.x, whole.x() + whole.width() * 0.05, 1e-9);
    EXPECT_NEAR(corner.y, whole.y() + whole.height() * 0.05, 1e-9);
    // (Each tap once the message of the one before has gone: it holds the
    // screen while it shows.)
    for (int i = 0; i < 10; ++i) {
        ui.tap(sheet->plusBtn);
        if (i + 1 < 10) ui.settle();
    }
    EXPECT_EQ(sheet->goodsNum, 5);
    EXPECT_EQ(ui.hudText(), "已达到最大购买数量");
    ui.settle();
    for (int i = 0; i < 10; ++i) ui.tap(sheet->minusBtn);
    EXPECT_EQ(sheet->goodsNum, 1);
    const Rect body = sheet->mainView->frame();
    sheet->hide();
    sheet->showInView(detail->view());  // while it slides down: it comes back up and stays
    ui.settle();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->view()->superview(), detail->view()->superview());
    EXPECT_EQ(sheet->mainView->frame(), body);
    EXPECT_EQ(sheet->modalView->alpha, 1);
    EXPECT_EQ(detail->view()->transform, Transform::scale(0.9, 0.9));
    sheet->hide();
    ui.settle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(detail->view()->transform.isIdentity());
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

// The sheet's buy closes the sheet before the confirm order shows, at
// whatever moment the taps come (the scripts at the terminal write them one
// after another, while the sheet still slides up): it shows neither over
// the confirm order nor over the commodity after going back, where the
// screen's own buy button takes the tap again.
TEST_F(ShopScreensTest, TheSheetClosesBeforeTheConfirmOrderShowsWhateverTheMomentOfTheTaps) {
    struct Case {
        const char* name;
        double afterOpening;  // seconds between opening the sheet and the next taps
    };
    const Case cases[] = {{"taps one after another", 0}, {"half-way up", 0.1}, {"once it is up", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = showCommodityAboveAScreen();
        ASSERT_TRUE(detail);
        ui.tap("立即购买");
        if (c.afterOpening > 0) ui.advance(c.afterOpening);
        auto sheet = detail->specificationMenu;
        ASSERT_TRUE(sheet);
        ui.tap("平装");
        ui.tap("立即购买");
        ui.advance(0.6);
        auto order = topAs<OrderViewController>();
        ASSERT_TRUE(order) << ui.dump();
        ASSERT_TRUE(order->selectSpecification);
        EXPECT_EQ(order->selectSpecification->specifNote, "平装");
        EXPECT_EQ(order->goodsCount, 1);
        EXPECT_TRUE(ui.sees("确认订单"));
        EXPECT_FALSE(sheetShows(*sheet)) << ui.dump();
        EXPECT_FALSE(sheet->isVisible());
        // Back on the commodity: full size, without the sheet, and its own
        // buy button goes on to the confirm order with the taken variant.
        ASSERT_TRUE(ui.tapBack(*nav));
        ASSERT_EQ(topAs<CommodityDetailController>(), detail);
        EXPECT_FALSE(sheetShows(*sheet)) << ui.dump();
        EXPECT_TRUE(detail->view()->transform.isIdentity());
        ui.tap("立即购买");
        ASSERT_TRUE(topAs<OrderViewController>()) << ui.dump();
        EXPECT_FALSE(sheetShows(*sheet)) << ui.dump();
        ASSERT_TRUE(ui.tapBack(*nav));
        ui.settle();
        ASSERT_TRUE(ui.tapBack(*nav));
        ui.settle();
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        EXPECT_FALSE(sheetShows(*sheet)) << ui.dump();
    }
}

// The screen's own buy button, shown again as the sheet hands over, opens
// the confirm order at once; the sheet's hand-off then opens no second one.
TEST_F(ShopScreensTest, ABuyDuringTheSheetsHandOverOpensOneConfirmOrder) {
    auto detail = showCommodityAboveAScreen();
    ASSERT_TRUE(detail);
    ui.tap("立即购买");
    ui.tap("平装");
    ui.tap("立即购买");
    ui.tap("立即购买");
    ui.advance(1.0);
    ASSERT_TRUE(topAs<OrderViewController>()) << ui.dump();
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    ASSERT_TRUE(ui.tapBack(*nav));
    EXPECT_EQ(topAs<CommodityDetailController>(), detail);
}

// The sheet's buy hands over half a second later, and the confirm order
// slides in over the commodity; the screen's own buy button, still sliding
// out, takes no finger at any moment of the slide (nor the back button) and
// says what holds it. One confirm order shows; once paid, the alert leads
// back to the commodity, with one order and one notice on the wire.
TEST_F(ShopScreensTest, ABuyWhileTheConfirmOrderSlidesInOpensNoSecondOne) {
    storeAddress();
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    peer.setReply("PAYORDERNOTICE", PeerReply::json(ok()));
    const double moments[] = {0, 0.1, 0.2, ViewController::kTransitionDuration - 0.05};
    std::size_t round = 0;
    for (double moment : moments) {
        SCOPED_TRACE("at " + std::to_string(moment) + " s of the slide");
        ++round;
        auto detail = buyPaperbackInTheSheet();
        ASSERT_TRUE(detail);
        ui.advance(0.5);  // the hand-off: the confirm order starts to slide in
        auto sliding = std::dynamic_pointer_cast<OrderViewController>(top());
        ASSERT_TRUE(sliding);
        if (moment > 0) ui.advance(moment);
        ASSERT_TRUE(nav->inTransition());
        ASSERT_FALSE(detail->buyButton->hidden);
        const std::string held = "a screen is sliding in: 确认订单 (wait for it to end)";
        EXPECT_EQ(Inspector::inTheWay(), held);
        EXPECT_FALSE(fingerOn(detail->buyButton));
        EXPECT_FALSE(fingerOn(sliding->confirmButton));  // nor the confirm order's own
        EXPECT_FALSE(Inspector::tapBack(*nav));
        EXPECT_NONFATAL_FAILURE(ui.tap(detail->buyButton), "tap: " + held);
        ui.settle();
        EXPECT_FALSE(Inspector::inTheWay());
        auto order = topAs<OrderViewController>();
        ASSERT_TRUE(order) << ui.dump();
        EXPECT_EQ(nav->viewControllers().size(), 3u);
        ui.tap(order->confirmButton);
        ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER", round));
        EXPECT_EQ(CardPayment::shared().answer("success"), "");
        ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE", round));
        ui.pressAlertButton("确定");
        EXPECT_EQ(topAs<CommodityDetailController>(), detail) << ui.dump();
        EXPECT_EQ(nav->viewControllers().size(), 2u);
        EXPECT_EQ(packets("SAVEPORDER").size(), round);
        EXPECT_EQ(packets("PAYORDERNOTICE").size(), round);
        EXPECT_EQ(CardPayment::shared().starts().size(), round);
        nav->popToRootViewController(false);
        ui.settle();
    }
}

// A screen opens its next one only while it is the top one: the commodity
// the confirm order covers (while it slides in, and once it is in) opens
// none, whatever runs its buy.
TEST_F(ShopScreensTest, TheCoveredCommodityOpensNoConfirmOrder) {
    auto detail = buyPaperbackInTheSheet();
    ASSERT_TRUE(detail);
    ui.advance(0.6);
    ASSERT_TRUE(nav->inTransition());
    detail->buyAction();
    ui.settle();
    detail->buyAction();
    ui.settle();
    ASSERT_TRUE(topAs<OrderViewController>());
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

// Going back from the commodity closes its sheet with it, whether the sheet
// is still sliding up, is up, or has handed over and the confirm order is
// yet to come (which then does not come).
TEST_F(ShopScreensTest, TheSheetClosesWithItsScreen) {
    struct Case {
        const char* name;
        double afterOpening;
        bool buy;  // the sheet's buy pressed before going back
    };
    const Case cases[] = {
        {"sliding up", 0, false}, {"up", 1.0, false}, {"handed over", 0, true}, {"up, handed over", 1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = showCommodityAboveAScreen();
        ASSERT_TRUE(detail);
        ui.tap("立即购买");
        if (c.afterOpening > 0) ui.advance(c.afterOpening);
        auto sheet = detail->specificationMenu;
        ASSERT_TRUE(sheet);
        if (c.buy) {
            ui.tap("精装");
            ui.tap("立即购买");
        }
        ASSERT_TRUE(ui.tapBack(*nav));
        EXPECT_FALSE(sheetShows(*sheet)) << ui.dump();
        ui.advance(1.0);
        ui.settle();
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        EXPECT_FALSE(sheetShows(*sheet)) << ui.dump();
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(detail->view()->transform.isIdentity());
    }
}

TEST_F(ShopScreensTest, OrdersCountTheirLinesAndAnUnpaidOrderIsPaidAgain) {
    Json order = {{"orderCode", "O1"},
                  {"orderState", "N"},
                  {"orderType", "O"},
                  {"stateDepict", "待付款"},
                  {"mchntName", "阳光书店"},
                  {"mchntCode", "M1"},
                  {"amount", "39.70"},
                  {"expressWay", "E"},
                  {"contactsName", "李建国"},
                  {"orderComms", Json::array({{{"commName", "英语绘本"}, {"buyCount", "2"}, {"unitPrice", "9.95"}},
                                              {{"commName", "练习册"}, {"buyCount", "1"}, {"unitPrice", "19.80"}}})}};
    peer.queueReply("FINDPAYORDERLIST", PeerReply::json(refused("查询失败")));
    peer.setReply("FINDPAYORDERLIST", PeerReply::json(ok({{"payOrders", Json::array({order})}})));
    auto list = std::make_shared<OrderListViewController>();
    showInStack(list);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST"));
    EXPECT_EQ(
        packets("FINDPAYORDERLIST").at(0),
        R"({"requestType":"FINDPAYORDERLIST","memberCode":"P1","memberType":"P","pageNumber":"1","parentCode":"P1"})");
    EXPECT_TRUE(ui.sees("您还没有订单哦～"));
    ui.settle();
    ui.pullToRefresh(*list->myTableView);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST", 2));
    ui.settle();
    EXPECT_TRUE(ui.sees("共3件商品"));  // the sum of the lines, not the first line's 2
    EXPECT_TRUE(ui.sees("￥39.70"));

    Json detailOrder = order;
    peer.setReply("FINDORDERDETAILS", PeerReply::json(ok({{"order", detailOrder},
                                                          {"merchant", {{"mchntName", "阳光书店"}}},
                                                          {"orderComms", detailOrder["orderComms"]}})));
    auto detail = openFirstRow<OrderDetailViewController>(*list->myTableView, "FINDORDERDETAILS");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->myTableView->numberOfRows(1), 4);
    peer.setReply("PAYNOPAYORDER", PeerReply::json(ok({{"tn", "TN2"}, {"mode", "00"}, {"orderNum", "ON2"}})));
    peer.setReply("PAYORDERNOTICE", PeerReply::json(ok()));
    ui.tap("支付");
    ASSERT_TRUE(replied("PAYNOPAYORDER", "PAYNOPAYORDER"));
    EXPECT_EQ(
        packets("PAYNOPAYORDER").at(0),
        R"({"requestType":"PAYNOPAYORDER","orderCode":"O1","orderType":"O","isUseBalance":"N","parentCode":"P1"})");
    CardPayment::shared().answer("success");
    ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE"));
    EXPECT_EQ(packets("PAYORDERNOTICE").at(0),
              R"({"requestType":"PAYORDERNOTICE","orderNum":"ON2","merchantCode":"M1","amount":39.7,)"
              R"("memberCode":"P1","memberType":"P","parentCode":"P1"})");
    // The alert's button closes the detail, and the list loads page 1 again.
    ui.pressAlertButton("确定");
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST", 3));
    EXPECT_EQ(top(), list);
}

// A row tapped twice opens one detail: the second finger lands while the
// detail slides in (held, as on the phone), and the list it covers opens
// nothing more, whatever selects its row meanwhile or after.
TEST_F(ShopScreensTest, AListRowTappedTwiceOpensOneDetail) {
    Json order = {{"orderCode", "O1"},       {"orderState", "N"}, {"orderType", "O"},  {"stateDepict", "待付款"},
                  {"mchntName", "阳光书店"}, {"mchntCode", "M1"}, {"amount", "39.70"}, {"expressWay", "E"}};
    peer.setReply("FINDPAYORDERLIST", PeerReply::json(ok({{"payOrders", Json::array({order})}})));
    peer.setReply("FINDORDERDETAILS",
                  PeerReply::json(ok({{"order", order}, {"merchant", {{"mchntName", "阳光书店"}}}})));
    auto list = std::make_shared<OrderListViewController>();
    showInStack(list);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST"));
    ui.settle();
    const double moments[] = {0, 0.1, ViewController::kTransitionDuration - 0.05};
    for (double moment : moments) {
        SCOPED_TRACE("the second tap at " + std::to_string(moment) + " s of the slide");
        ASSERT_TRUE(Inspector::tapRow(*list->myTableView, {0, 0}));
        ui.run();
        if (moment > 0) ui.advance(moment);
        ASSERT_TRUE(nav->inTransition());
        EXPECT_FALSE(Inspector::tapRow(*list->myTableView, {0, 0}));
        EXPECT_NONFATAL_FAILURE(ui.tapRow(*list->myTableView, {0, 0}), "tapRow: a screen is sliding in: 订单详情");
        list->didSelectRow(*list->myTableView, {0, 0});
        ui.settle();
        list->didSelectRow(*list->myTableView, {0, 0});
        ui.settle();
        EXPECT_EQ(nav->viewControllers().size(), 2u);
        EXPECT_TRUE(std::dynamic_pointer_cast<OrderDetailViewController>(top()));
        ASSERT_TRUE(ui.tapBack(*nav));
        ui.settle();
        ASSERT_EQ(top(), list);
    }
}

// An order of the server, unpaid ("N") or paid ("P"), with its line.
Json serverOrder(const char* code, const char* number, const char* state) {
    return {{"orderCode", code},
            {"orderNum", number},
            {"orderState", state},
            {"orderType", "O"},
            {"stateDepict", std::string(state) == "P" ? "已付款" : "待付款"},
            {"mchntName", "阳光书店"},
            {"mchntCode", "M1"},
            {"amount", "59.70"},
            {"expressWay", "S"},
            {"orderComms", Json::array({{{"commName", "英语绘本"}, {"buyCount", "3"}, {"unitPrice", "19.90"}}})}};
}

Json orderDetails(const Json& order) {
    return ok({{"order", order}, {"merchant", {{"mchntName", "阳光书店"}}}, {"orderComms", order["orderComms"]}});
}

// The state an order detail shows, and whether it offers 支付 or 取消订单.
struct OrderShown {
    std::string state;
    bool pay, cancel;
    bool operator==(const OrderShown&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const OrderShown& o) {
        return os << o.state << (o.pay ? " 支付" : "") << (o.cancel ? " 取消订单" : "");
    }
};

OrderShown shownOn(OrderDetailViewController& detail) {
    OrderShown out{"", false, false};
    if (auto cell = detail.myTableView->cellForRow({0, 0}))
        for (const auto& v : cell->subviews())
            if (auto l = std::dynamic_pointer_cast<Label>(v); l && l->textAlignment == TextAlignment::Right)
                out.state = l->text;
    for (const auto& v : detail.view()->subviews()) {
        std::vector<std::shared_ptr<View>> views{v};
        for (const auto& sub : v->subviews()) views.push_back(sub);
        for (const auto& w : views)
            if (auto b = std::dynamic_pointer_cast<Button>(w)) {
                if (b->titleLabel()->text == "支付") out.pay = b->enabled;
                if (b->titleLabel()->text == "取消订单") out.cancel = b->enabled;
            }
    }
    return out;
}

// One order, one payment, whichever screen shows it: the order list and an
// order detail opened before the payment starts, and a detail opened while
// the server holds the payment's notice, all follow the payment another
// detail of the order started, to its end; none offers a payment or a
// cancel while it is under way, and a second start is refused.
TEST_F(ShopScreensTest, EveryScreenOfTheOrderFollowsItsOnePayment) {
    peer.setReply("FINDPAYORDERLIST",
                  PeerReply::json(ok({{"payOrders", Json::array({serverOrder("O1", "ON1", "N")})}})));
    peer.setReply("FINDORDERDETAILS", PeerReply::json(orderDetails(serverOrder("O1", "ON1", "N"))));
    auto list = std::make_shared<OrderListViewController>();
    showInStack(list);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST"));
    ui.settle();
    auto rowState = [&] {
        auto cell = std::dynamic_pointer_cast<MyOrderCell>(list->myTableView->cellForRow({0, 0}));
        return cell ? cell->stationlab->text : std::string("(no row)");
    };
    auto before = openFirstRow<OrderDetailViewController>(*list->myTableView, "FINDORDERDETAILS");
    ASSERT_TRUE(before);
    EXPECT_EQ(shownOn(*before), (OrderShown{"待付款", true, true}));

    // Another detail of the same order pays; the card prompt waits.
    auto payer = std::make_shared<OrderDetailViewController>();
    payer->orderCode = "O1";
    nav->pushViewController(payer, false);
    ASSERT_TRUE(replied("FINDORDERDETAILS", "FINDORDERDETAILS", 2));
    ui.settle();
    peer.setReply("PAYNOPAYORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    ui.tap("支付");
    ASSERT_TRUE(replied("PAYNOPAYORDER", "PAYNOPAYORDER"));
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    EXPECT_EQ(shownOn(*before), (OrderShown{"支付中", false, false}));
    EXPECT_EQ(rowState(), "支付中");
    // A start that was on its way from the detail before (a stale tap) is
    // refused, for a cancel as for a payment.
    before->payBtnAction();
    EXPECT_EQ(before->HUD->labelText, "上一笔支付尚未结束，请稍后再试");
    before->cancelBtnAction();
    ui.run();
    EXPECT_EQ(packets("PAYNOPAYORDER").size(), 1u);
    EXPECT_TRUE(packets("CANCLEORDER").empty());

    // Paid; the server holds its notice.
    ASSERT_TRUE(cardSucceedsWithTheNoticeHeld("PAYORDERNOTICE"));
    EXPECT_EQ(shownOn(*before), (OrderShown{"待确认", false, false}));
    EXPECT_EQ(rowState(), "待确认");
    ui.pressAlertButton("确定");
    ui.settle();
    EXPECT_EQ(top(), before);
    EXPECT_TRUE(ui.sees("待确认"));
    EXPECT_FALSE(ui.sees("支付"));
    ui.tapBack(*nav);
    ui.settle();
    EXPECT_TRUE(showsWhole("待确认"));

    // A detail opened now, while the server still holds the notice.
    auto during = openFirstRow<OrderDetailViewController>(*list->myTableView, "FINDORDERDETAILS");
    ASSERT_TRUE(during && during != before);
    EXPECT_EQ(shownOn(*during), (OrderShown{"待确认", false, false}));
    EXPECT_EQ(shownOn(*before), (OrderShown{"待确认", false, false}));

    // The server takes it: each screen shows the order as the server has it.
    peer.setReply("FINDPAYORDERLIST",
                  PeerReply::json(ok({{"payOrders", Json::array({serverOrder("O1", "ON1", "P")})}})));
    peer.setReply("FINDORDERDETAILS", PeerReply::json(orderDetails(serverOrder("O1", "ON1", "P"))));
    peer.release();
    ASSERT_TRUE(until([] { return PaymentNotices::pending().empty(); }));
    const bool shown = until([&] {
        ui.advance(0.1);  // the list loads its first page again
        return shownOn(*during).state == "已付款" && shownOn(*before).state == "已付款" && rowState() == "已付款";
    });
    EXPECT_TRUE(shown) << shownOn(*during) << " / " << shownOn(*before) << " / " << rowState();
    ui.settle();
    EXPECT_EQ(shownOn(*during), (OrderShown{"已付款", false, false}));
    EXPECT_EQ(packets("PAYNOPAYORDER").size(), 1u);
    EXPECT_EQ(packets("PAYORDERNOTICE").size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// A server may give the pay reply a payment number of its own ("PAY…" for
// the order "O…"/"N…") and refuse the notice: the kept notice is still its
// order's, by the order it was paid for, from the order detail and from the
// confirm screen (whose reply names the order). That order awaits the
// server with the refusal and offers no second payment; the order list too.
TEST_F(ShopScreensTest, AKeptNoticeIsItsOrdersWhateverNumberThePayReplyGave) {
    storeAddress();
    peer.setReply("PAYORDERNOTICE", PeerReply::json(refused("99", "订单不存在")));
    for (bool fromConfirm : {false, true}) {
        SCOPED_TRACE(fromConfirm ? "confirm order" : "order detail");
        const char* code = fromConfirm ? "O0002" : "O0001";
        const char* number = fromConfirm ? "N0002" : "N0001";
        const char* payNumber = fromConfirm ? "PAY0002" : "PAY0001";
        const std::size_t starts = CardPayment::shared().starts().size();
        if (fromConfirm) {
            auto order = openConfirmOrder();
            ASSERT_TRUE(order);
            peer.setReply(
                "SAVEPORDER",
                PeerReply::json(ok({{"tn", "TN2"}, {"mode", "00"}, {"orderNum", payNumber}, {"orderCode", code}})));
            ui.tap(order->confirmButton);
            ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
        } else {
            peer.setReply("FINDORDERDETAILS", PeerReply::json(orderDetails(serverOrder(code, number, "N"))));
            auto detail = std::make_shared<OrderDetailViewController>();
            detail->orderCode = code;
            showInStack(detail);
            ASSERT_TRUE(replied("FINDORDERDETAILS", "FINDORDERDETAILS"));
            ui.settle();
            peer.setReply("PAYNOPAYORDER",
                          PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", payNumber}})));
            ui.tap("支付");
            ASSERT_TRUE(replied("PAYNOPAYORDER", "PAYNOPAYORDER"));
        }
        ASSERT_EQ(CardPayment::shared().starts().size(), starts + 1);
        const std::size_t notices = packets("PAYORDERNOTICE").size();
        CardPayment::shared().answer("success");
        ASSERT_TRUE(replied("PAYORDERNOTICE", "PAYORDERNOTICE", notices + 1));
        EXPECT_NE(packets("PAYORDERNOTICE").back().find(payNumber), std::string::npos);
        EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "支付成功)"
                                          "\n"
                                          R"(订单不存在)"
                                          "\n"
                                          R"(如长时间未确认，请联系学校" [确定])");
        ui.pressAlertButton("确定");
        ui.settle();

        // The server still has the order unpaid, under its own number.
        peer.setReply("FINDPAYORDERLIST",
                      PeerReply::json(ok({{"payOrders", Json::array({serverOrder(code, number, "N")})}})));
        peer.setReply("FINDORDERDETAILS", PeerReply::json(orderDetails(serverOrder(code, number, "N"))));
        auto list = std::make_shared<OrderListViewController>();
        showInStack(list);
        ui.advance(0.5);
        ASSERT_TRUE(until([&] {
            ui.run();
            return list->list->count() == 1;
        }));
        ui.settle();
        EXPECT_TRUE(showsWhole("待确认"));
        EXPECT_FALSE(ui.sees("待付款"));
        auto detail = openFirstRow<OrderDetailViewController>(*list->myTableView, "FINDORDERDETAILS");
        ASSERT_TRUE(detail);
        EXPECT_EQ(shownOn(*detail), (OrderShown{"待确认", false, false}));
        EXPECT_TRUE(showsWhole("订单不存在\n如长时间未确认，请联系学校"));
        EXPECT_FALSE(ui.sees("支付"));
        EXPECT_FALSE(ui.sees("取消订单"));
        EXPECT_EQ(CardPayment::shared().starts().size(), starts + 1);
    }
    EXPECT_EQ(packets("PAYNOPAYORDER").size(), 1u);
    EXPECT_EQ(packets("SAVEPORDER").size(), 1u);
    EXPECT_EQ(PaymentNotices::pending().size(), 2u);
}

// A price, stock, quantity or total that is not a plain decimal a shop can
// have, or that the server left out (null or no key), shows empty (no
// "￥0.00"; a stock or a quantity without its number), and such a price or
// total is neither ordered nor paid: nothing goes to the server or to the
// card-payment plug-in, and the parent is told why.
TEST_F(ShopScreensTest, AbsurdPricesStocksAndQuantitiesShowEmptyAndAreNeverPaid) {
    storeAddress();
    peer.setReply("SAVEPORDER", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "ON1"}})));
    peer.setReply("PAYNOPAYORDER", PeerReply::json(ok({{"tn", "TN2"}, {"mode", "00"}, {"orderNum", "ON2"}})));
    std::size_t lists = 0;
    const Json leftOut(Json::value_t::discarded);  // the key is not sent at all
    // `key` of `object` is `value`, or is not there for leftOut.
    auto put = [](Json& object, const char* key, const Json& value) {
        if (value.is_discarded())
            object.erase(key);
        else
            object[key] = value;
    };
    auto values = testsupport::absurdNumbers();
    values.push_back(Json(""));       // no amount at all
    values.push_back(Json(nullptr));  // the server gave none
    values.push_back(leftOut);
    for (const Json& absurd : values) {
        SCOPED_TRACE(absurd.is_discarded() ? "left out" : absurd.dump());
        // The commodity: its price row, its stock, and the order it would become.
        Json commodity = commodityReply(Json::array());
        put(commodity["RESULT"]["commdity"], "commPrice", absurd);
        put(commodity["RESULT"]["commdity"], "surplus", absurd);
        ASSERT_TRUE(showCommodity(commodity));
        ui.settle();
        EXPECT_FALSE(ui.findTextContaining("￥"));
        EXPECT_TRUE(ui.sees("库存：件"));
        ui.tap("立即购买");
        ui.settle();
        auto order = topAs<OrderViewController>();
        ASSERT_TRUE(order);
        EXPECT_EQ(order->totalLabel->text, "合计：");
        EXPECT_FALSE(ui.findTextContaining("￥"));
        EXPECT_TRUE(ui.sees("x1"));
        ui.tap(order->confirmButton);
        ui.run();
        EXPECT_EQ(ui.hudText(), "金额有误，支付未开始");

        // The goods options sheet: the chosen option's price and stock.
        Json option = {{"specifNote", "平装"}, {"specifCode", "S1"}};
        put(option, "specifAmount", absurd);
        put(option, "specifSurplus", absurd);
        Json withOption = commodityReply(Json::array({option}));
        auto second = showCommodity(withOption);
        ASSERT_TRUE(second);
        ui.settle();
        ui.tap("立即购买");
        ui.settle();
        auto sheet = second->specificationMenu;
        ASSERT_TRUE(sheet);
        ui.tap(sheet->optionButtons.at(0));
        EXPECT_EQ(sheet->priceLabel->text, "");
        EXPECT_EQ(sheet->kuCunLabel->text, "库存件");

        // An order with such a price, quantity and total, in the list and in
        // its detail, where paying it sends nothing.
        Json bad = {{"orderCode", "O1"},       {"orderState", "N"}, {"orderType", "O"}, {"stateDepict", "待付款"},
                    {"mchntName", "阳光书店"}, {"mchntCode", "M1"}, {"expressWay", "E"}};
        put(bad, "amount", absurd);
        Json line = {{"commName", "英语绘本"}};
        put(line, "buyCount", absurd);
        put(line, "unitPrice", absurd);
        bad["orderComms"] = Json::array({line});
        peer.setReply("FINDPAYORDERLIST", PeerReply::json(ok({{"payOrders", Json::array({bad})}})));
        auto list = std::make_shared<OrderListViewController>();
        showInStack(list);
        ui.advance(0.5);
        ASSERT_TRUE(replied("FINDPAYORDERLIST", "FINDPAYORDERLIST", ++lists));
        ui.settle();
        EXPECT_FALSE(ui.findTextContaining("￥"));  // neither the unit price nor the total
        EXPECT_TRUE(ui.sees("x0"));
        EXPECT_TRUE(ui.sees("共0件商品"));
        peer.setReply(
            "FINDORDERDETAILS",
            PeerReply::json(
                ok({{"order", bad}, {"merchant", {{"mchntName", "阳光书店"}}}, {"orderComms", bad["orderComms"]}})));
        auto shown = openFirstRow<OrderDetailViewController>(*list->myTableView, "FINDORDERDETAILS");
        ASSERT_TRUE(shown);
        EXPECT_FALSE(ui.findTextContaining("￥"));
        EXPECT_TRUE(ui.sees("x"));
        ui.tap("支付");
        ui.run();
        EXPECT_EQ(ui.hudText(), "金额有误，支付未开始");
    }
    EXPECT_TRUE(packets("SAVEPORDER").empty());
    EXPECT_TRUE(packets("PAYNOPAYORDER").empty());
    EXPECT_TRUE(CardPayment::shared().starts().empty());

    // A price the server gives as "0.00" is free, and is ordered so.
    Json free = commodityReply(Json::array());
    free["RESULT"]["commdity"]["commPrice"] = "0.00";
    ASSERT_TRUE(showCommodity(free));
    ui.settle();
    ui.tap("立即购买");
    auto order = topAs<OrderViewController>();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->totalLabel->text, "合计：￥0.00");
    ui.tap(order->confirmButton);
    ASSERT_TRUE(replied("SAVEPORDER", "SAVEPORDER"));
    EXPECT_NE(packets("SAVEPORDER").at(0).find(R"("amount":0,)"), std::string::npos);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

TEST_F(ShopScreensTest, APickedAddressFillsTheOrderAndDeletingAsksFirst) {
    auto order = openConfirmOrder();
    ASSERT_TRUE(order);
    // The empty store was seeded from the parent.
    ASSERT_EQ(AddressBook::contacts().size(), 1u);
    EXPECT_EQ(AddressBook::contacts()[0]->objId, "0000");
    ui.tapRow(*order->myTableView, {0, 0});
    auto picker = topAs<AddressListController>();
    ASSERT_TRUE(picker);
    ui.tap("添加新地址");
    auto add = topAs<AddNewAddressController>();
    ASSERT_TRUE(add);
    ui.typeInto(*add->nameTextField, "王芳");
    ui.typeInto(*add->telTextField, "13900000000");
    ui.typeInto(*add->addressTextView, "星星路 2 号");
    ui.tapRightBarButton(*nav);  // the address text view still has the keyboard
    ui.settle();
    EXPECT_EQ(top(), picker);
    ASSERT_EQ(picker->dataList.size(), 2u);
    ui.tapRow(*picker->myTableView, {0, 1});
    ui.settle();
    EXPECT_EQ(top(), order);
    EXPECT_EQ(order->receiptAddress, "星星路 2 号");
    EXPECT_EQ(order->contactsName, "王芳");

    // Deleting asks first; "取消" keeps the address.
    ui.tapRow(*order->myTableView, {0, 0});
    ui.settle();
    ui.tapRightBarButton(*nav);
    auto manage = topAs<ManageAddressController>();
    ASSERT_TRUE(manage);
    ui.tapRow(*manage->myTableView, {0, 1});
    auto edit = topAs<EditAddressController>();
    ASSERT_TRUE(edit);
    ui.tapRow(*edit->myTableView, {1, 0});
    ASSERT_TRUE(ui.alert());
    ui.pressAlertButton("取消");
    ui.settle();
    EXPECT_EQ(AddressBook::contacts().size(), 2u);
    ui.tapRow(*edit->myTableView, {1, 0});
    ui.pressAlertButton("删除");
    ui.settle();
    EXPECT_EQ(AddressBook::contacts().size(), 1u);
    EXPECT_EQ(top(), manage);
}

}  // namespace

namespace {

// A store that refuses the address is said, and the screen stays with what
// was typed.
TEST_F(ShopScreensTest, AnAddressTheStoreRefusesIsSaidAndTheScreenStays) {
    ASSERT_TRUE(AddressBook::contacts().empty());  // the store is ready
    auto picker = std::make_shared<AddressListController>();
    showInStack(picker);
    ui.tap("添加新地址");
    auto add = topAs<AddNewAddressController>();
    ASSERT_TRUE(add);
    ui.typeInto(*add->nameTextField, "王芳");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ZorvoDBClient::databasePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "drop table contact_info", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ui.tapRightBarButton(*nav);
    EXPECT_EQ(ui.hudText(), "保存失败");
    ui.settle();
    EXPECT_EQ(top(), add);
    EXPECT_EQ(add->nameTextField->text, "王芳");
}

}  // namespace

namespace {

// A damaged address store is set aside, kept, and a fresh one takes its
// place: the picker saves and shows a new address. Damaged as a whole (no
// database) or only in the addresses' table pages.
TEST_F(ShopScreensTest, ADamagedAddressStoreIsSetAsideAndAddressesAreSavedAgain) {
    const std::string path = ZorvoDBClient::databasePath();
    struct Case {
        const char* name;
        std::function<bool()> damage;
    } cases[] = {
        {"no database", [&] { return platform::fs_util::writeFileAtomically(path, std::string(4096, 'x')); }},
        {"damaged table pages", [&] { return testsupport::damageTablePages(path, "contact_info"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 30; ++i) {
            auto stored = std::make_shared<ContactManInfo>();
            stored->objId = "00" + std::to_string(i);
            stored->name = "收货人" + std::to_string(i);
            stored->address = "阳光路 " + std::to_string(i) + " 号";
            ASSERT_TRUE(AddressBook::save(stored));
        }
        ASSERT_TRUE(c.damage());
        const auto damaged = platform::fs_util::readFile(path);
        auto picker = std::make_shared<AddressListController>();
        showInStack(picker);
        EXPECT_TRUE(picker->dataList.empty());
        ui.tap("添加新地址");
        auto add = topAs<AddNewAddressController>();
        ASSERT_TRUE(add);
        ui.typeInto(*add->nameTextField, "王芳");
        ui.typeInto(*add->telTextField, "13900000000");
        ui.typeInto(*add->addressTextView, "星星路 2 号");
        ui.tapRightBarButton(*nav);
        ui.settle();
        EXPECT_NE(ui.hudText(), "保存失败");
        EXPECT_EQ(top(), picker);
        ASSERT_EQ(picker->dataList.size(), 1u);
        EXPECT_TRUE(ui.sees("星星路 2 号"));
        EXPECT_EQ(platform::fs_util::readFile(path + ".damaged"), damaged);
        platform::fs_util::removeAll(path + ".damaged");
        ASSERT_TRUE(AddressBook::remove(picker->dataList.at(0)->objId.value_or("")));
    }
}

}  // namespace

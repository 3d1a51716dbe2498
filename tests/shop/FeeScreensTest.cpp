// The fee screens against the application-server peer: the fee notices with
// their colours, refusals and the last-refresh time, the fee payment screen
// (option choice, decline only once the server has it, the exact pay record,
// each payment result, the notice kept when it fails) and the paid project.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
#include "shop/PaymentController.h"
#include "shop/PaymentDetailController.h"
#include "shop/PaymentDetailViewController.h"
#include "shop/PaymentNotices.h"
#include "support/AbsurdNumbers.h"
#include "support/SignedInTest.h"
#include "tests/shop/PaymentTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

class FeeScreensTest : public shoptest::PaymentTest {
protected:
    static Json project(const char* ismust, const char* isagree, const char* orderState) {
        return {{"prjName", "春季校服"},
                {"prjDesc", "请家长为孩子订购春季校服。"},
                {"amount", "300.00"},
                {"ismust", ismust},
                {"isagree", isagree},
                {"orderState", orderState},
                {"payTime", "2026-12-01 10:00:00"},
                {"orderNum", "F0001"},
                {"account", {{"accName", "阳光小学"}}},
                {"options", Json::array({{{"optName", "一套"}, {"optCode", "O1"}, {"amount", "150.00"}},
                                         {{"optName", "两套"}, {"optCode", "O2"}, {"amount", "299.90"}}})},
                {"merchantCodes", Json::array({{{"accType", "YL"}, {"merchantCode", "MC1"}}})},
                {"payRefunds",
                 Json::array(
                     {{{"refStates", "I"}, {"amount", "150.00"}, {"refTime", "2026-12-02"}, {"refOrderNum", "R1"}}})}};
    }
    // The card fee's screen, above another, after "同意缴费" with the
    // server's payment record ("FN9") held; null when the request never came.
    std::shared_ptr<PaymentDetailViewController> payWithTheRecordHeld() {
        auto screen = openPayment(project("Y", "", "N"));
        auto below = std::make_shared<RootViewController>();
        nav->setViewControllers({below, screen}, false);
        peer.setReply("CREATEPAYRECORD",
                      PeerReply::json(ok({{"tn", "TN9"}, {"mode", "00"}, {"orderNum", "FN9"}})).held());
        ui.tap("同意缴费");
        return peer.waitForHeld(1) ? screen : nullptr;
    }
    // The fee notices of the school child, shown at the bottom of a stack.
    std::shared_ptr<PaymentController> showNotices() {
        auto list = std::make_shared<PaymentController>();
        list->stuCode = "S1";
        list->parent = parent;
        showInStack(list);
        return list;
    }
    std::shared_ptr<PaymentDetailViewController> openPayment(const Json& p) {
        peer.setReply("FINDPAYPROJECTDETAILS", PeerReply::json(ok(p)));
        // A screen opened again waits for its own load, not the one before.
        const std::size_t loads = packets("FINDPAYPROJECTDETAILS").size() + 1;
        auto screen = std::make_shared<PaymentDetailViewController>();
        screen->stuCode = "S1";
        screen->proCode = "PRJ1";
        screen->parent = parent;
        showInStack(screen);
        EXPECT_TRUE(replied("FINDPAYPROJECTDETAILS", "FINDPAYPROJECTDETAILS", loads));
        ui.settle();
        return screen;
    }
};

TEST_F(FeeScreensTest, NoticesShowTheirStateColoursAndARefusalLeavesOneLabelAndAPullableList) {
    peer.queueReply("FINDPAYPROJECTS", PeerReply::json(refused("暂无数据")));
    peer.queueReply("FINDPAYPROJECTS", PeerReply::json(refused("暂无数据")));
    Json rows = Json::array({{{"prjName", "春季校服"},
                              {"endTime", "2026-12-31 23:59:59"},
                              {"isagree", ""},
                              {"orderState", "N"},
                              {"stateDepict", "未确认"},
                              {"prjCode", "PRJ1"}},
                             {{"prjName", "秋游"},
                              {"endTime", "2026-11-30 12:00:00"},
                              {"isagree", "Y"},
                              {"orderState", "P"},
                              {"stateDepict", "已支付"},
                              {"prjCode", "PRJ2"}}});
    peer.setReply("FINDPAYPROJECTS", PeerReply::json(ok({{"payRecords", rows}})));
    auto list = showNotices();
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYPROJECTS", "FINDPAYPROJECTS"));
    EXPECT_EQ(packets("FINDPAYPROJECTS").at(0),
              R"({"requestType":"FINDPAYPROJECTS","stuCode":"S1","pageNumber":"1","parentCode":"P1"})");
    EXPECT_EQ(ui.hudText(), "暂无数据");
    EXPECT_FALSE(UserDefaults::standard().stringForKey("PayProjectRefeshLastTime_S1"));
    ui.settle();
    ui.pullToRefresh(*list->myTableView);
    ASSERT_TRUE(replied("FINDPAYPROJECTS", "FINDPAYPROJECTS", 2));
    EXPECT_EQ(ui.findAllText("暂无缴费通知").size(), 1u);  // one label, not one per refusal
    ui.settle();
    ui.pullToRefresh(*list->myTableView);
    ASSERT_TRUE(replied("FINDPAYPROJECTS", "FINDPAYPROJECTS", 3));
    ui.settle();
    EXPECT_FALSE(ui.sees("暂无缴费通知"));
    auto saved = UserDefaults::standard().stringForKey("PayProjectRefeshLastTime_S1");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->substr(0, 16), "2026-12-12 09:30");
    EXPECT_TRUE(ui.sees("截止时间：2026-12-31"));
    auto first = std::dynamic_pointer_cast<PaymentCell>(list->myTableView->cellForRow({0, 0}));
    auto second = std::dynamic_pointer_cast<PaymentCell>(list->myTableView->cellForRow({0, 1}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->statusLabel->textColor, Color::red());
    EXPECT_EQ(second->statusLabel->textColor, PaymentCell::statusColor("Y", "P"));

    // A paid project opens its read-only detail, another the payment screen.
    peer.setReply("FINDPAYPROJECTDETAILS", PeerReply::json(ok(project("N", "Y", "P"))));
    ui.tapRow(*list->myTableView, {0, 1});
    ASSERT_TRUE(replied("FINDPAYPROJECTDETAILS", "FINDPAYPROJECTDETAILS"));
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<PaymentDetailController>(top()));
    ui.tapBack(*nav);
    ui.settle();
    auto pay = openFirstRow<PaymentDetailViewController>(*list->myTableView, "FINDPAYPROJECTDETAILS");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->proCode, "PRJ1");
    EXPECT_EQ(pay->parent, parent);
}

TEST_F(FeeScreensTest, ADeclineShowsOnlyOnceTheServerHasIt) {
    auto screen = openPayment(project("N", "", "N"));
    EXPECT_TRUE(ui.sees("不同意缴费"));
    EXPECT_TRUE(ui.sees("同意缴费"));
    peer.queueReply("CREATEPAYRECORD", PeerReply::json(refused("操作失败")));
    peer.queueReply("CREATEPAYRECORD", PeerReply::close());
    peer.queueReply("CREATEPAYRECORD", PeerReply::json(ok()));
    for (std::size_t n = 1; n <= 2; ++n) {
        ui.tap("不同意缴费");
        ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD", n));
        EXPECT_EQ(ui.hudText(), n == 1 ? "操作失败" : "网络连接失败");
        ui.settle();
        EXPECT_TRUE(ui.sees("不同意缴费"));  // still undeclined
    }
    EXPECT_EQ(packets("CREATEPAYRECORD").at(0),
              R"({"requestType":"CREATEPAYRECORD","amount":"150.00","stuCode":"S1","isagree":"N","orderDesc":null,)"
              R"("optCode":"O1","proCode":"PRJ1","payType":"YL","parentCode":"P1"})");
    ui.tap("不同意缴费");
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD", 3));
    ui.settle();
    EXPECT_FALSE(ui.sees("不同意缴费"));
    EXPECT_TRUE(ui.sees("同意缴费"));
    EXPECT_EQ(screen->detailInfoResult->isagree, "N");
}

TEST_F(FeeScreensTest, TheChosenOptionIsPaidAndItsNoticeIsKeptUntilTheServerTakesIt) {
    auto screen = openPayment(project("Y", "", "N"));
    EXPECT_FALSE(ui.sees("不同意缴费"));  // compulsory
    EXPECT_TRUE(ui.sees("一套:150.00元"));
    ui.tapRow(*screen->myTableView, {2, 0});
    ui.settle();
    auto options = screen->myTableView->cellForRow({2, 1});
    ASSERT_TRUE(options);
    ui.tap(options->viewWithTag(100001));
    ui.settle();
    EXPECT_TRUE(ui.sees("两套:299.90元"));

    peer.setReply("CREATEPAYRECORD", PeerReply::json(ok({{"tn", "TN9"}, {"mode", "00"}, {"orderNum", "FN9"}})));
    peer.queueReply("PAYNOTICE", PeerReply::close());
    ui.tap("同意缴费");
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD"));
    EXPECT_EQ(packets("CREATEPAYRECORD").at(0),
              R"({"requestType":"CREATEPAYRECORD","amount":"299.90","stuCode":"S1","isagree":"Y","orderDesc":null,)"
              R"("optCode":"O2","proCode":"PRJ1","payType":"YL","parentCode":"P1"})");
    ASSERT_EQ(CardPayment::shared().starts().size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts()[0].screen, "PaymentDetailViewController");
    CardPayment::shared().answer("success");
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE"));
    const std::string notice =
        R"({"requestType":"PAYNOTICE","orderNum":"FN9","merchantCode":"MC1","proCode":"PRJ1","orderAmount":"299.90",)"
        R"("stuCode":"S1","parentCode":"P1"})";
    EXPECT_EQ(packets("PAYNOTICE").at(0), notice);
    EXPECT_EQ(PaymentNotices::pending(), std::vector<std::string>{notice});
    // The success alert says the payment is kept for the server.
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "支付成功，正在等待服务器确认，稍后会自动重新通知" [确定])");
    ui.pressAlertButton("确定");
    ui.settle();
    // Paid here, not yet on the server: the fee awaits it and takes no payment.
    EXPECT_TRUE(ui.sees("待确认"));
    EXPECT_FALSE(ui.sees("已完成支付"));

    // The next fee screen sends it again; the server takes it.
    peer.setReply("PAYNOTICE", PeerReply::json(ok()));
    openPayment(project("N", "", "N"));
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE", 2));
    EXPECT_EQ(packets("PAYNOTICE").at(1), notice);
    EXPECT_TRUE(PaymentNotices::pending().empty());
}

// What the server is told was paid is the option the pay record asked for.
// While the record is on its way the overlay holds the screen: the open
// option list takes no finger and says so. And whatever option the screen
// shows by the reply (chosen beneath, by the list's own action), the
// notice carries the record's option's amount, for the record its reply
// named.
TEST_F(FeeScreensTest, ThePaidFeesNoticeCarriesTheAmountOfTheOptionItsRecordAskedFor) {
    auto screen = openPayment(project("Y", "", "N"));
    ui.tapRow(*screen->myTableView, {2, 0});
    ui.settle();
    peer.setReply("CREATEPAYRECORD", PeerReply::json(ok({{"tn", "TN9"}, {"mode", "00"}, {"orderNum", "FN9"}})).held());
    peer.setReply("PAYNOTICE", PeerReply::json(ok()));
    ui.tap("同意缴费");
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_EQ(ui.hudText(), "正在提交数据...");
    auto second = ui.findTag(100001);  // the open list's 两套
    ASSERT_TRUE(second);
    EXPECT_NONFATAL_FAILURE(ui.tap(second), "tap: the overlay is showing: 正在提交数据... (wait for it to go)");
    EXPECT_NONFATAL_FAILURE(ui.tapRow(*screen->myTableView, {2, 0}), "tapRow: the overlay is showing: 正在提交数据...");
    EXPECT_FALSE(fingerOn("两套:299.90"));
    EXPECT_TRUE(screen->isOpen);
    EXPECT_EQ(screen->myOption->optCode, "O1");

    screen->chooseOption(1);
    EXPECT_TRUE(ui.sees("两套:299.90元"));
    peer.release();
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD"));
    ASSERT_EQ(packets("CREATEPAYRECORD").size(), 1u);
    EXPECT_EQ(packets("CREATEPAYRECORD").at(0),
              R"({"requestType":"CREATEPAYRECORD","amount":"150.00","stuCode":"S1","isagree":"Y","orderDesc":null,)"
              R"("optCode":"O1","proCode":"PRJ1","payType":"YL","parentCode":"P1"})");
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    EXPECT_EQ(CardPayment::shared().answer("success"), "");
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE"));
    EXPECT_EQ(packets("PAYNOTICE").at(0),
              R"({"requestType":"PAYNOTICE","orderNum":"FN9","merchantCode":"MC1","proCode":"PRJ1",)"
              R"("orderAmount":"150.00","stuCode":"S1","parentCode":"P1"})");
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// The fee's card payment outlives its screen: a success after going back is
// noticed, and while its notice waits for the server the fee says so and
// takes no second payment. A second tap while the record is on its way
// starts nothing more.
TEST_F(FeeScreensTest, ASuccessAfterGoingBackIsNoticedAndTheFeeAwaitsTheServer) {
    auto screen = payWithTheRecordHeld();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(fingerOn("同意缴费"));  // inactive while the record is on its way
    peer.release();
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD"));
    EXPECT_EQ(packets("CREATEPAYRECORD").size(), 1u);
    ASSERT_EQ(CardPayment::shared().starts().size(), 1u);

    ASSERT_TRUE(leaveThePayingScreen(std::move(screen)));
    NotificationCenter::defaultCenter().setRecording(true);
    peer.queueReply("PAYNOTICE", PeerReply::close());
    CardPayment::shared().answer("success");
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE"));
    const std::string notice =
        R"({"requestType":"PAYNOTICE","orderNum":"FN9","merchantCode":"MC1","proCode":"PRJ1","orderAmount":"150.00",)"
        R"("stuCode":"S1","parentCode":"P1"})";
    EXPECT_EQ(packets("PAYNOTICE").at(0), notice);
    EXPECT_EQ(PaymentNotices::pending(), std::vector<std::string>{notice});
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "支付成功，正在等待服务器确认，稍后会自动重新通知" [确定])");
    ui.pressAlertButton("确定");
    bool posted = false;
    for (const auto& n : NotificationCenter::defaultCenter().posted())
        posted = posted || n.name == "NotificationPayPost";
    EXPECT_TRUE(posted);  // the notices list reloads

    // Opened again while the server is still down: it awaits the server.
    peer.setReply("PAYNOTICE", PeerReply::close());
    openPayment(project("Y", "", "N"));
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE", 2));
    EXPECT_TRUE(ui.sees("待确认"));
    EXPECT_FALSE(ui.sees("同意缴费"));
    EXPECT_EQ(packets("CREATEPAYRECORD").size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// The fee's pay buttons take no second tap until the payment's result, and
// a notice the server refuses after the money was taken is kept: the fee
// awaits the server, shows the server's message with the line to contact the
// school, offers no payment, and the notice goes out again when the fee is
// opened, not with every answer.
TEST_F(FeeScreensTest, ARefusedFeeNoticeIsKeptAndShownOnTheFeeWhichTakesNoSecondPayment) {
    auto screen = payWithTheRecordHeld();
    ASSERT_TRUE(screen);
    auto below = nav->viewControllers().front();
    peer.release();
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD"));
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    ui.settle();
    EXPECT_FALSE(fingerOn("同意缴费"));  // the card prompt waits
    EXPECT_EQ(packets("CREATEPAYRECORD").size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);

    peer.setReply("PAYNOTICE", PeerReply::json(refused("99", "系统繁忙，请稍后再试")));
    CardPayment::shared().answer("success");
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE"));
    EXPECT_EQ(ui.hudText(), "系统繁忙，请稍后再试\n如长时间未确认，请联系学校");
    const std::string notice =
        R"({"requestType":"PAYNOTICE","orderNum":"FN9","merchantCode":"MC1","proCode":"PRJ1","orderAmount":"150.00",)"
        R"("stuCode":"S1","parentCode":"P1"})";
    EXPECT_EQ(PaymentNotices::pending(), std::vector<std::string>{notice});
    ui.settle();
    EXPECT_TRUE(ui.sees("待确认"));
    EXPECT_TRUE(ui.sees("系统繁忙，请稍后再试\n如长时间未确认，请联系学校"));
    EXPECT_FALSE(ui.sees("已完成支付"));
    ui.pressAlertButton("确定");
    ui.settle();
    EXPECT_EQ(top(), below);

    // Opened again, the fee sends its notice again; the server refuses again.
    peer.setReply("PAYNOTICE", PeerReply::json(refused("99", "缴费记录不存在")));
    openPayment(project("Y", "", "N"));
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE", 2));
    ui.settle();
    EXPECT_TRUE(showsWhole("待确认"));
    EXPECT_TRUE(showsWhole("缴费记录不存在\n如长时间未确认，请联系学校"));
    EXPECT_FALSE(ui.sees("同意缴费"));
    EXPECT_FALSE(fingerOn("待确认"));
    EXPECT_EQ(packets("PAYNOTICE"), (std::vector<std::string>{notice, notice}));
    EXPECT_EQ(PaymentNotices::pending(), std::vector<std::string>{notice});

    // Opened once more, the server takes it: forgotten, and the fee shows
    // paid, not a payment again, though its project still read unpaid.
    peer.setReply("PAYNOTICE", PeerReply::json(ok()));
    openPayment(project("Y", "", "N"));
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE", 3));
    ASSERT_TRUE(until([] { return PaymentNotices::pending().empty(); }));
    ui.settle();
    EXPECT_TRUE(ui.sees("已完成支付"));
    EXPECT_FALSE(ui.sees("同意缴费"));
    EXPECT_FALSE(ui.findTextContaining("请联系学校"));
    EXPECT_EQ(packets("CREATEPAYRECORD").size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// A notice kept when the app stopped (killed after the card payment) goes
// out again with the server's next answer; until the server takes it the
// notices list says the fee awaits it, then the list loads again.
TEST_F(FeeScreensTest, ANoticeKeptWhenTheAppStoppedGoesOutWithTheServersNextAnswer) {
    const std::string notice =
        R"({"requestType":"PAYNOTICE","orderNum":"FN9","merchantCode":"MC1","proCode":"PRJ1","orderAmount":"150.00",)"
        R"("stuCode":"S1","parentCode":"P1"})";
    UserDefaults::standard().setObject("PendingPaymentNotices", Json::array({notice}));
    Json row = {{"prjName", "春季校服"}, {"endTime", "2026-12-31 23:59:59"}, {"isagree", "Y"},
                {"orderState", "N"},     {"stateDepict", "待支付"},          {"prjCode", "PRJ1"}};
    peer.setReply("FINDPAYPROJECTS", PeerReply::json(ok({{"payRecords", Json::array({row})}})));
    peer.queueReply("PAYNOTICE", PeerReply::close());  // the server is still down when the list opens
    peer.setReply("PAYNOTICE", PeerReply::json(ok()).held());
    auto list = showNotices();
    ASSERT_TRUE(replied("PAYNOTICE", "PAYNOTICE"));
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYPROJECTS", "FINDPAYPROJECTS"));
    ASSERT_TRUE(peer.waitForHeld(1));  // the list's answer sent it again
    EXPECT_EQ(packets("PAYNOTICE"), (std::vector<std::string>{notice, notice}));
    ui.settle();
    EXPECT_TRUE(showsWhole("已支付，待确认"));  // not the server's "待确认" of a fee nobody answered
    EXPECT_FALSE(ui.sees("待支付"));
    row["orderState"] = "P";
    row["stateDepict"] = "已缴费";
    peer.setReply("FINDPAYPROJECTS", PeerReply::json(ok({{"payRecords", Json::array({row})}})));
    peer.release();
    ASSERT_TRUE(until([] { return PaymentNotices::pending().empty(); }));
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYPROJECTS", "FINDPAYPROJECTS", 2));
    ui.settle();
    EXPECT_TRUE(ui.sees("已缴费"));
    EXPECT_EQ(packets("PAYNOTICE").size(), 2u);
}

// The titles of the fee screen's action row, and whether each takes taps.
std::vector<std::pair<std::string, bool>> actionsOf(PaymentDetailViewController& screen) {
    std::vector<std::pair<std::string, bool>> out;
    auto row = screen.myTableView->cellForRow({6, 0});
    if (!row) return out;
    for (const auto& v : row->subviews())
        if (auto b = std::dynamic_pointer_cast<Button>(v)) out.emplace_back(b->titleLabel()->text, b->enabled);
    return out;
}

// One fee, one payment, whichever screen shows it: the notices list and a
// fee screen opened before the payment starts, and a fee screen opened
// while the server holds its notice, all follow the payment another screen
// of the fee started, to its end. None of them offers a payment or a
// decline while it is under way, a second start is refused, and the server
// sees one pay record, one card payment and one notice.
TEST_F(FeeScreensTest, EveryScreenOfTheFeeFollowsItsOnePayment) {
    using Actions = std::vector<std::pair<std::string, bool>>;
    Json row = {{"prjName", "春季校服"}, {"endTime", "2026-12-31 23:59:59"}, {"isagree", ""},
                {"orderState", "N"},     {"stateDepict", "待确认"},          {"prjCode", "PRJ1"}};
    peer.setReply("FINDPAYPROJECTS", PeerReply::json(ok({{"payRecords", Json::array({row})}})));
    auto list = showNotices();
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDPAYPROJECTS", "FINDPAYPROJECTS"));
    ui.settle();
    auto rowState = [&] {
        auto cell = std::dynamic_pointer_cast<PaymentCell>(list->myTableView->cellForRow({0, 0}));
        return cell ? cell->statusLabel->text : std::string("(no row)");
    };
    peer.setReply("FINDPAYPROJECTDETAILS", PeerReply::json(ok(project("N", "", "N"))));
    auto before = openFirstRow<PaymentDetailViewController>(*list->myTableView, "FINDPAYPROJECTDETAILS");
    ASSERT_TRUE(before);
    EXPECT_EQ(actionsOf(*before), (Actions{{"不同意缴费", true}, {"同意缴费", true}}));

    // Another screen of the same fee pays; the card prompt waits.
    auto payer = std::make_shared<PaymentDetailViewController>();
    payer->stuCode = "S1";
    payer->proCode = "PRJ1";
    payer->parent = parent;
    nav->pushViewController(payer, false);
    ASSERT_TRUE(replied("FINDPAYPROJECTDETAILS", "FINDPAYPROJECTDETAILS", 2));
    ui.settle();
    peer.setReply("CREATEPAYRECORD", PeerReply::json(ok({{"tn", "TN1"}, {"mode", "00"}, {"orderNum", "FN1"}})));
    ui.tap("同意缴费");
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD"));
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    EXPECT_EQ(actionsOf(*before), (Actions{{"支付中", false}}));
    EXPECT_EQ(rowState(), "支付中");
    // A start that was on its way from the screen before (a stale tap) is
    // refused, for a decline as for a payment.
    before->payAction();
    EXPECT_EQ(before->HUD->labelText, "上一笔支付尚未结束，请稍后再试");
    before->declineAction();
    ui.run();
    EXPECT_EQ(packets("CREATEPAYRECORD").size(), 1u);

    // Paid; the server holds its notice. Every screen: paid, awaiting it.
    ASSERT_TRUE(cardSucceedsWithTheNoticeHeld("PAYNOTICE"));
    EXPECT_EQ(actionsOf(*before), (Actions{{"待确认", false}}));
    EXPECT_EQ(rowState(), "已支付，待确认");
    ui.pressAlertButton("确定");
    ui.settle();
    EXPECT_EQ(top(), before);
    EXPECT_TRUE(ui.sees("待确认"));
    EXPECT_FALSE(ui.sees("同意缴费"));
    EXPECT_FALSE(fingerOn("待确认"));
    ui.tapBack(*nav);
    ui.settle();
    EXPECT_TRUE(showsWhole("已支付，待确认"));

    // A screen of the fee opened now, while the server still holds the notice.
    auto during = openFirstRow<PaymentDetailViewController>(*list->myTableView, "FINDPAYPROJECTDETAILS");
    ASSERT_TRUE(during);
    EXPECT_EQ(actionsOf(*during), (Actions{{"待确认", false}}));
    EXPECT_EQ(actionsOf(*before), (Actions{{"待确认", false}}));

    // The server takes it: the fee is paid on each screen, and the list is
    // the server's again.
    row["isagree"] = "Y";
    row["orderState"] = "P";
    row["stateDepict"] = "已缴费";
    peer.setReply("FINDPAYPROJECTS", PeerReply::json(ok({{"payRecords", Json::array({row})}})));
    peer.release();
    ASSERT_TRUE(until([] { return PaymentNotices::pending().empty(); }));
    ui.settle();
    EXPECT_EQ(actionsOf(*during), (Actions{{"已完成支付", false}}));
    EXPECT_EQ(actionsOf(*before), (Actions{{"已完成支付", false}}));
    const bool listed = until([&] {
        ui.advance(0.1);  // the list loads its first page again
        return rowState() == "已缴费";
    });
    EXPECT_TRUE(listed) << rowState();
    EXPECT_EQ(packets("CREATEPAYRECORD").size(), 1u);
    EXPECT_EQ(packets("PAYNOTICE").size(), 1u);
    EXPECT_EQ(CardPayment::shared().starts().size(), 1u);
}

// The word that the server has not confirmed a payment yet stays where the
// parent reads it: in the success alert, or, when that alert was dismissed
// before the server answered and the fee screen has gone, in an alert of its
// own.
TEST_F(FeeScreensTest, TheWordThatAPaymentIsKeptIsReadAfterTheSuccessAlert) {
    auto screen = payWithTheRecordHeld();
    ASSERT_TRUE(screen);
    peer.release();
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD"));
    ASSERT_TRUE(CardPayment::shared().isWaiting());
    screen.reset();
    peer.setReply("PAYNOTICE", PeerReply::close().held());
    CardPayment::shared().answer("success");
    ASSERT_TRUE(peer.waitForHeld(1));
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "支付成功" [确定])");
    ui.pressAlertButton("确定");  // at once
    ui.settle();
    EXPECT_FALSE(ui.alert());
    peer.release();
    ASSERT_TRUE(until([&] { return ui.alert() != nullptr; }));
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "支付成功，正在等待服务器确认，稍后会自动重新通知" [确定])");
    ui.settle();
    EXPECT_TRUE(ui.alert());  // it stays until the parent has read it
    ui.pressAlertButton("确定");
    EXPECT_FALSE(ui.alert());
}

TEST_F(FeeScreensTest, FailedAndCancelledPaymentsLeaveTheProjectUnpaidAndCode64Leaves) {
    auto screen = openPayment(project("N", "Y", "N"));
    EXPECT_TRUE(ui.sees("去支付"));
    peer.setReply("CREATEPAYRECORD", PeerReply::json(ok({{"tn", "TN9"}, {"mode", "00"}, {"orderNum", "FN9"}})));
    std::size_t n = 0;
    for (const char* result : {"fail", "cancel"}) {
        ui.tap("去支付");
        ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD", ++n));
        CardPayment::shared().answer(result);
        ui.run();
        EXPECT_EQ(ui.alert()->describe(), std::string(result) == "fail" ? R"(Alert "提示" / "支付结果：fail" [确定])"
                                                                        : R"(Alert "提示" / "支付取消" [确定])");
        ui.pressAlertButton("确定");
        ui.settle();
        EXPECT_TRUE(ui.sees("去支付"));
    }
    EXPECT_TRUE(packets("PAYNOTICE").empty());
    peer.setReply("CREATEPAYRECORD", PeerReply::json(refused("64", "该缴费项目已关闭")));
    auto below = std::make_shared<RootViewController>();
    nav->setViewControllers({below, screen}, false);
    ui.tap("去支付");
    ASSERT_TRUE(replied("CREATEPAYRECORD", "CREATEPAYRECORD", ++n));
    EXPECT_EQ(ui.hudText(), "该缴费项目已关闭");
    ui.advance(1.5);
    EXPECT_EQ(top(), below);
}

TEST_F(FeeScreensTest, TheProjectScreensStopTheSpinnerOnFailureAndNeverReadAnAbsentProject) {
    struct Case {
        PeerReply reply;
        const char* hud;
    };
    const Case cases[] = {
        {PeerReply::close(), "网络连接失败"},
        {PeerReply::json(refused("暂无缴费项目")), "暂无缴费项目"},
        {PeerReply::json(ok()), "暂无缴费项目"},  // a good code without a project
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        for (bool paid : {false, true}) {
            peer.queueReply("FINDPAYPROJECTDETAILS", c.reply);
            std::shared_ptr<RootViewController> screen;
            if (paid) {
                auto s = std::make_shared<PaymentDetailController>();
                s->stuCode = "S1";
                s->proCode = "PRJ1";
                screen = s;
            } else {
                auto s = std::make_shared<PaymentDetailViewController>();
                s->stuCode = "S1";
                s->proCode = "PRJ1";
                screen = s;
            }
            showInStack(screen);
            ASSERT_TRUE(replied("FINDPAYPROJECTDETAILS", "FINDPAYPROJECTDETAILS", ++n));
            EXPECT_EQ(ui.hudText(), c.hud);
            ui.settle();
            EXPECT_FALSE(screen->HUD->isShowing()) << c.hud;
        }
    }
    // The paid project asks under its own key.
    EXPECT_EQ(packets("FINDPAYPROJECTDETAILS").at(1),
              R"({"requestType":"FINDPAYPROJECTDETAILS","proCode":"PRJ1","stuCode":"S1","parentCode":"P1"})");
}

TEST_F(FeeScreensTest, APaidProjectShowsItsPaymentAndEachRefund) {
    peer.setReply("FINDPAYPROJECTDETAILS", PeerReply::json(ok(project("N", "Y", "P"))));
    auto screen = std::make_shared<PaymentDetailController>();
    screen->stuCode = "S1";
    screen->proCode = "PRJ1";
    showInStack(screen);
    ASSERT_TRUE(replied("FINDPAYPROJECTDETAILS", "FINDPAYPROJECTDETAILS"));
    ui.settle();
    EXPECT_EQ(screen->myTableView->numberOfSections(), 3);
    for (const char* text : {"已支付", "春季校服:300.00元", "阳光小学", "手机银联支付", "F0001"})
        EXPECT_TRUE(ui.sees(text)) << text;
    // The refund block, below the payment.
    screen->myTableView->setContentOffset({0, 300});
    ui.settle();
    EXPECT_TRUE(ui.sees("退款中"));
    EXPECT_TRUE(ui.sees("150.00元"));
}

// A fee, option or refund amount that is not a plain decimal a school can
// charge (the empty text too) shows without its number ("一套:元"), and
// neither agreeing to pay it nor declining it sends a pay record or starts
// a card payment.
TEST_F(FeeScreensTest, AbsurdFeeAmountsShowEmptyAndAreNeverPaid) {
    peer.setReply("CREATEPAYRECORD", PeerReply::json(ok({{"tn", "TN9"}, {"mode", "00"}, {"orderNum", "FN9"}})));
    auto values = testsupport::absurdNumbers();
    values.push_back(Json(""));
    values.push_back(Json("1e3"));
    for (const Json& absurd : values) {
        SCOPED_TRACE(absurd.dump());
        Json p = project("N", "", "N");
        p["amount"] = absurd;
        p["options"][0]["amount"] = absurd;
        p["payRefunds"][0]["amount"] = absurd;
        auto screen = openPayment(p);
        EXPECT_TRUE(ui.sees("一套:元"));
        ui.tapRow(*screen->myTableView, {2, 0});
        ui.settle();
        EXPECT_TRUE(ui.sees("一套:"));
        EXPECT_TRUE(ui.sees("两套:299.90"));
        ui.tap("同意缴费");
        ui.run();
        EXPECT_EQ(ui.hudText(), "金额有误，支付未开始");
        ui.settle();
        ui.tap("不同意缴费");
        ui.run();
        EXPECT_EQ(ui.hudText(), "金额有误，支付未开始");

        // The paid project: its payment and its refund.
        p["orderState"] = "P";
        p["isagree"] = "Y";
        peer.setReply("FINDPAYPROJECTDETAILS", PeerReply::json(ok(p)));
        const std::size_t loads = packets("FINDPAYPROJECTDETAILS").size() + 1;
        auto paid = std::make_shared<PaymentDetailController>();
        paid->stuCode = "S1";
        paid->proCode = "PRJ1";
        showInStack(paid);
        ASSERT_TRUE(replied("FINDPAYPROJECTDETAILS", "FINDPAYPROJECTDETAILS", loads));
        ui.settle();
        EXPECT_TRUE(ui.sees("春季校服:元"));
        paid->myTableView->setContentOffset({0, 300});
        ui.settle();
        EXPECT_TRUE(ui.sees("元"));
    }
    EXPECT_TRUE(packets("CREATEPAYRECORD").empty());
    EXPECT_TRUE(CardPayment::shared().starts().empty());
}

}  // namespace

// The class board (no screen of the app opens it), its notice reply and
// the notice page, against the application-server peer.
#include <gtest/gtest.h>

#include "classlife/ClassBoardDetailController.h"
#include "classlife/ClassBoardViewController.h"
#include "classlife/ClassNoticeInfo.h"
#include "classlife/ClassesCell.h"
#include "classlife/HomeworkViewController.h"
#include "classlife/TestScoresDetailViewController.h"
#include "common/Destinations.h"
#include "common/Router.h"
#include "common/ZorvoDBClient.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::envelope;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

// RESULT is read only when RETURN_MSG is "操作成功", so code "00" with another message leaves result
// empty; fields are converted between types (pageSize 10 becomes "10", noticeId "12" becomes 12)
// and the non-object entry 3 is dropped.
TEST(ClassNoticeInfoTest, TheNoticesAreReadOnlyOnTheSuccessMessage) {
    auto good = ClassNoticeInfo::classNoticeInfoWithDict(Json::parse(R"({"RETURN_CODE": "00", "RETURN_MSG": "操作成功",
        "RESULT": {"pageSize": 10, "pageNumber": "1", "classNotice": [{"noticeCode": "N1", "noticeId": "12"}, 3]}})"));
    ASSERT_TRUE(good->result);
    EXPECT_EQ(good->result->pageSize, "10");
    ASSERT_EQ(good->result->classNotices.size(), 1u);
    EXPECT_EQ(good->result->classNotices[0]->noticeId, 12);
    auto other = ClassNoticeInfo::classNoticeInfoWithDict(Json::parse(
        R"({"RETURN_CODE": "00", "RETURN_MSG": "成功", "RESULT": {"classNotice": [{"noticeCode": "N1"}]}})"));
    EXPECT_FALSE(other->result);
}

// Builds one notice as the server sends it; the type decides what tapping its row opens, and
// objCode carries the exam or project code that goes with it.
Json boardNotice(const std::string& code, const std::string& type, const std::string& objCode = "") {
    return {{"noticeCode", code},     {"type", type},
            {"objCode", objCode},     {"classCode", "C1"},
            {"title", "通知" + code}, {"content", "内容" + code},
            {"authorName", "王老师"}, {"createTime", "2026-12-10 08:00:00"}};
}

// Wraps notices in the "00" envelope with the exact success message that ClassNoticeInfo requires
// before it reads them.
Json noticePage(Json notices) {
    return envelope("00", "操作成功", {{"RESULT", {{"pageNumber", "1"}, {"classNotice", std::move(notices)}}}});
}

class ClassBoardTest : public classlifetest::ClassLifeTest {
protected:
    // Each call makes a fresh board for the fixture's child and class C1, so opening it again goes
    // through the local store and not through an earlier controller.
    std::shared_ptr<ClassBoardViewController> board() {
        auto s = std::make_shared<ClassBoardViewController>();
        s->student = child;
        s->classCode = "C1";
        return s;
    }
    // Reads the notices stored locally for class C1, sorted so the check does not depend on
    // storage order.
    std::vector<std::string> cachedCodes() {
        std::vector<std::string> out;
        if (auto cached = ZorvoDBClient::sharedClient().getClassNoticeListWithClassCode("C1"))
            for (auto& n : *cached) out.push_back(n->noticeCode);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ClassBoardTest, ARefreshPutsNewNoticesFirstAndTheCacheKeepsTheOlderOnes) {
    peer.queueReply("FINDCLASSNOTICE",
                    PeerReply::json(noticePage(Json::array({boardNotice("N1", "N"), boardNotice("N2", "E", "EX1")}))));
    auto s = board();
    show(s);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDCLASSNOTICE", "httpLogInFormat"));
    // Nothing is stored yet, so lastTime starts at the epoch; after the reply the board saves a
    // refresh time per class, and that time is not any notice's createTime.
    EXPECT_EQ(
        packets("FINDCLASSNOTICE").at(0),
        R"({"requestType":"FINDCLASSNOTICE","classCode":"C1","lastTime":"1970-01-01 00:00:00","pageNumber":"1","parentCode":"P1"})");
    EXPECT_EQ(nav->navigationBar()->title(), "班级公告栏");
    EXPECT_EQ(s->list->count(), 2u);
    EXPECT_TRUE(ui.sees("通知N1"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("ClassNoticeRefeshLastTime_C1"), "2026-12-12 09:30:00");

    // An hour later a pull sends the saved time as lastTime, and the new notice is added ahead of
    // the cached ones rather than replacing them.
    clock_->advance(3600);
    peer.queueReply("FINDCLASSNOTICE", PeerReply::json(noticePage(Json::array({boardNotice("N3", "W")}))));
    ui.pullToRefresh(*s->myTableView);
    ASSERT_TRUE(replied("FINDCLASSNOTICE", "httpLogInFormat", 2));
    EXPECT_NE(packets("FINDCLASSNOTICE").at(1).find(R"("lastTime":"2026-12-12 09:30:00")"), std::string::npos);
    ASSERT_EQ(s->list->count(), 3u);
    EXPECT_EQ(s->list->items[0]->noticeCode, "N3");
    EXPECT_EQ(cachedCodes(), (std::vector<std::string>{"N1", "N2", "N3"}));

    // Opened again: the cached notices show and nothing is sent.
    auto again = board();
    show(again);
    ui.advance(1.0);
    EXPECT_EQ(again->list->count(), 3u);
    EXPECT_EQ(packets("FINDCLASSNOTICE").size(), 2u);
}

TEST_F(ClassBoardTest, AnEmptyBoardSaysSoWhateverTheReplyAndStaysRefreshable) {
    // A good empty page, an odd success text, a refusal: the board says it has
    // no notices, and no empty overlay comes up.
    const std::vector<Json> replies = {noticePage(Json::array()),
                                       envelope("00", "成功", {{"RESULT", {{"classNotice", Json::array()}}}}),
                                       refused("09", "系统维护")};
    // The local store is cleared before each round so the board has to ask the server; sent keeps
    // a running total because replied is checked against all requests so far.
    std::size_t sent = 0;
    for (const Json& reply : replies) {
        ZorvoDBClient::sharedClient().deleteClassNoticeWithClassCode("C1");
        peer.queueReply("FINDCLASSNOTICE", PeerReply::json(reply));
        auto s = board();
        show(s);
        ui.advance(0.5);
        ASSERT_TRUE(replied("FINDCLASSNOTICE", "httpLogInFormat", ++sent));
        ui.run();
        EXPECT_TRUE(ui.sees("暂无班级公告")) << reply.dump();
        EXPECT_EQ(ui.hud(), nullptr) << reply.dump();
        EXPECT_EQ(ui.hudText(), "") << reply.dump();
        EXPECT_TRUE(s->myTableView->scrollEnabled);
    }

    // A later pull that brings notices takes the text away.
    auto s = std::dynamic_pointer_cast<ClassBoardViewController>(top());
    ASSERT_TRUE(s);
    peer.queueReply("FINDCLASSNOTICE", PeerReply::json(noticePage(Json::array({boardNotice("N1", "N")}))));
    ui.pullToRefresh(*s->myTableView);
    ASSERT_TRUE(replied("FINDCLASSNOTICE", "httpLogInFormat", 4));
    EXPECT_TRUE(ui.sees("通知N1"));
    EXPECT_FALSE(ui.sees("暂无班级公告"));
}

TEST_F(ClassBoardTest, RowsOpenTheNoticeTheScoresAndTheHomework) {
    // Rows follow the notice type: "N" opens the notice's web page, "E" asks for the exam result
    // named by objCode, "W" opens the homework, and "X" opens nothing.
    peer.queueReply("FINDCLASSNOTICE",
                    PeerReply::json(noticePage(Json::array({boardNotice("N1", "N"), boardNotice("N2", "E", "EX1"),
                                                            boardNotice("N3", "W"), boardNotice("N4", "X")}))));
    Screen::setBounds({0, 0, 375, 667});  // wider than 320: the notice page follows the screen
    auto s = board();
    show(s);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDCLASSNOTICE", "httpLogInFormat"));

    ui.tapRow(*s->myTableView, {0, 0});
    ui.settle();
    auto detail = std::dynamic_pointer_cast<ClassBoardDetailController>(top());
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->webView->requestedURLs().size(), 1u);
    EXPECT_NE(detail->webView->requestedURLs()[0].find("/portalis/classNoticeDetail.html?classNoticeCode=N1"),
              std::string::npos);
    EXPECT_EQ(nav->navigationBar()->title(), "公告详情");
    EXPECT_EQ(detail->webView->frame().width(), 375);
    nav->popViewController(false);

    peer.queueReply("EXAMRESULE", PeerReply::json(envelope("01", "无")));
    ui.tapRow(*s->myTableView, {0, 1});
    ASSERT_TRUE(replied("EXAMRESULE", "EXAMRESULE"));
    // schType goes out as "S", and the exam code is taken from the notice's objCode.
    EXPECT_EQ(packets("EXAMRESULE").at(0),
              R"({"requestType":"EXAMRESULE","stuCode":"S1","examCode":"EX1","schType":"S","parentCode":"P1"})");
    nav->popViewController(false);

    // The homework without a day: the day goes out empty, the parent code still follows.
    peer.queueReply("HOMEWORKDAYO", PeerReply::json(envelope("40", "没有作业")));
    ui.tapRow(*s->myTableView, {0, 2});
    ASSERT_TRUE(replied("HOMEWORKDAYO", "HOMEWORKDAYO"));
    EXPECT_EQ(packets("HOMEWORKDAYO").at(0),
              R"({"requestType":"HOMEWORKDAYO","schoolCode":"SCH1","classCode":"C1","date":"","parentCode":"P1"})");
    nav->popViewController(false);

    // The unknown type leaves the navigation stack as deep as it was.
    const auto depth = nav->viewControllers().size();
    ui.tapRow(*s->myTableView, {0, 3});
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), depth);
}

TEST_F(ClassBoardTest, AFeeNoticeAsksForItsProjectAndOpensThePaidOrThePaymentScreen) {
    // The fee screens are the shop's: stand-ins that record what they were given.
    struct Opened {
        std::string name, stuCode, proCode;
    };
    std::vector<Opened> opened;
    // Each route records the name it was registered under and the student and project codes it
    // receives, then returns an empty screen.
    auto standIn = [&opened](std::string name) {
        return [&opened, name](const RouteContext&, const auto& p) {
            opened.push_back({name, p.stuCode, p.proCode});
            return std::make_shared<ViewController>();
        };
    };
    // The routes capture the local list by reference, so they are cleared at the end of the test.
    Router::shared().add(route::PaymentDetailController, standIn("PaymentDetailController"));
    Router::shared().add(route::PaymentDetailViewController, standIn("PaymentDetailViewController"));
    peer.queueReply("FINDCLASSNOTICE", PeerReply::json(noticePage(Json::array({boardNotice("N1", "P", "PR7")}))));
    auto s = board();
    show(s);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDCLASSNOTICE", "httpLogInFormat"));

    struct Case {
        const char* what;
        PeerReply reply;
        const char* opens;  // nullptr: nothing
    } cases[] = {
        {"paid", PeerReply::json(ok({{"orderState", "P"}, {"prjName", "春游"}})), "PaymentDetailController"},
        {"not paid", PeerReply::json(ok({{"orderState", "N"}})), "PaymentDetailViewController"},
        {"no order yet", PeerReply::json(ok({{"prjName", "春游"}})), "PaymentDetailViewController"},
        {"refused", PeerReply::json(refused("项目不存在")), "PaymentDetailViewController"},
        {"network failure", PeerReply::close(), nullptr},
    };
    int sent = 0;
    // Every tap sends the notice's objCode as proCode; only orderState "P" opens the paid screen,
    // any other reply (even a refusal) opens the payment screen, and a closed connection opens
    // nothing.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        peer.queueReply("FINDPAYPROJECTDETAILS", c.reply);
        ui.tapRow(*s->myTableView, {0, 0});
        ASSERT_TRUE(replied("FINDPAYPROJECTDETAILS", "httpLogInFormat", ++sent));
        EXPECT_EQ(packets("FINDPAYPROJECTDETAILS").back(),
                  R"({"requestType":"FINDPAYPROJECTDETAILS","proCode":"PR7","stuCode":"S1","parentCode":"P1"})");
        ui.settle();
        if (!c.opens) {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(top(), s);
            EXPECT_EQ(ui.hudText(), "");  // a failure shows nothing
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].name, c.opens);
        EXPECT_EQ(opened[0].stuCode, "S1");
        EXPECT_EQ(opened[0].proCode, "PR7");
        // The opened screen is popped so the next case taps the board again.
        EXPECT_NE(top(), s);
        nav->popViewController(false);
        ui.settle();
    }
    Router::shared().clear();
}

}  // namespace

namespace {

TEST(ClassesCellTest, EachButtonTellsTheDelegateAndADelegateWithoutAnOperationIgnoresIt) {
    // Implements only the notice operation, so a press of the field button has nothing to call.
    struct NoticesOnly : ClassesCellDelegate {
        int notices = 0;
        void pressClassNoticeBtn(ClassesCell&) override { ++notices; }
    };
    auto delegate = std::make_shared<NoticesOnly>();
    ClassesCell cell(CellStyle::Default, "cellid");
    cell.delegate = delegate;
    EXPECT_EQ(cell.classNotice->frame(), Rect(5, 56, 155, 50));
    EXPECT_EQ(cell.classField->frame(), Rect(175, 56, 155, 50));
    // The field press reaches a delegate without that operation and changes nothing; only the
    // notice press is counted.
    cell.classNotice->sendActions(TouchUpInside);
    cell.classField->sendActions(TouchUpInside);
    EXPECT_EQ(delegate->notices, 1);
    delegate.reset();
    cell.classNotice->sendActions(TouchUpInside);  // the delegate has gone: nothing happens
}

}  // namespace

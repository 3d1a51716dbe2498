// The feedback list and form against the application-server peer: the
// requests exactly, the first page after half a second, further pages as the
// shared paged list numbers them, the rows and their bubbles, the empty text,
// and the form's local refusal, its disabled "发送" while a feedback is on its
// way, a feedback sent while another fixed-key request runs, and "已收录"
// only after the server accepted it.
#include <gtest/gtest.h>

#include "common/ServerRequests.h"
#include "personal/FeedbackViewController.h"
#include "personal/PersonalOperations.h"
#include "personal/UserFeedBack.h"
#include "personal/UserFeedbackController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UI.h"
#include "support/SignedInTest.h"
#include "tests/app/FrameCheck.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

// i % 9 + 1 keeps the day a single digit: item 1 gets day 2 and item 9 gets day 1. rcontent is
// added only for a non-empty reply.
Json feedbackItem(int i, const std::string& reply = "") {
    Json item = {{"content", "第" + std::to_string(i) + "条\n反馈"},
                 {"createTime", "2026-12-0" + std::to_string(i % 9 + 1) + " 10:00:00"},
                 {"feedbackId", std::to_string(i)}};
    if (!reply.empty()) item["rcontent"] = reply;
    return item;
}

// Odd-numbered items carry a reply and even ones none. In a page from 1, row 0 has a reply and row
// 1 has not.
PeerReply feedbackPage(int from, int count) {
    Json items = Json::array();
    for (int i = from; i < from + count; ++i) items.push_back(feedbackItem(i, i % 2 ? "已处理\n谢谢" : ""));
    return PeerReply::json(ok({{"feedbacks", items}}));
}

class FeedbackTest : public testsupport::SignedInTest {
protected:
    void TearDown() override {
        // The list is released before the base teardown.
        list.reset();
        SignedInTest::TearDown();
    }
    // The list as the Home tab opens it, its first page asked half a second later.
    void openList() {
        list = std::make_shared<UserFeedbackController>();
        list->userCode = "P1";
        showInStack(list);
    }
    std::shared_ptr<FeedbackViewController> form() const {
        return std::dynamic_pointer_cast<FeedbackViewController>(top());
    }
    void openForm() {
        auto screen = std::make_shared<FeedbackViewController>();
        // A plain screen goes under the form so the form is pushed above another one and can be
        // popped back to it.
        showInStack(std::make_shared<ViewController>());
        nav->pushViewController(screen, false);
        ui.settle();
    }
    std::shared_ptr<UserFeedBackCell> row(int r) {
        // Row r of section 0. It is null when the cell is not a UserFeedBackCell.
        return std::dynamic_pointer_cast<UserFeedBackCell>(list->myTableView->cellForRow({0, r}));
    }

    std::shared_ptr<UserFeedbackController> list;
};

TEST_F(FeedbackTest, TheListAsksForItsFirstPageHalfASecondAfterOpeningAndShowsEachFeedbackWithItsReply) {
    peer.queueReply("FINDFEEDBACKS", feedbackPage(1, 2));
    openList();
    EXPECT_EQ(nav->navigationBar()->title(), "用户反馈");
    // At 0.4 s nothing has been sent, yet the header already shows Loading. The request goes out
    // at 0.5 s.
    ui.advance(0.4);
    EXPECT_TRUE(packets("FINDFEEDBACKS").empty());
    EXPECT_EQ(list->list->header()->state(), RefreshState::Loading);
    ui.advance(0.1);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS"));
    EXPECT_EQ(packets("FINDFEEDBACKS")[0],
              R"({"requestType":"FINDFEEDBACKS","userCode":"P1","pageNumber":"1","parentCode":"P1"})");
    ui.settle();
    // Line breaks are gone; the reply in grey below; the day alone.
    EXPECT_TRUE(ui.sees("第1条反馈"));
    EXPECT_TRUE(ui.sees("已处理谢谢"));
    EXPECT_TRUE(ui.sees("2026-12-02"));
    auto withReply = row(0), without = row(1);
    ASSERT_TRUE(withReply && without);
    const auto& a = *withReply->feedBack;
    // With a reply, the bubble is the title height + 32 + the reply height + 15, and the row is 15
    // taller than the bubble.
    EXPECT_EQ(withReply->bgView->frame().height(), a.titleSize.height + 32 + a.contentSize.height + 15);
    EXPECT_EQ(list->myTableView->rectForRow({0, 0}).height(), withReply->bgView->frame().height() + 15);
    const auto& b = *without->feedBack;
    EXPECT_EQ(b.contentSize.width, 0);
    // Without a reply, the reply has zero width and the bubble is the title height + 39.
    EXPECT_EQ(without->bgView->frame().height(), b.titleSize.height + 39);
    // The time label starts 16 below the title label's height.
    EXPECT_EQ(without->timeLabel->frame().y(), without->titleLabel->frame().height() + 16);
    EXPECT_FALSE(ui.sees(UserFeedbackController::kEmptyText));
}

TEST_F(FeedbackTest, FurtherPagesCarryTheirNumberAsTheSharedPagedListDoesAndOnlyAboveNineRows) {
    peer.queueReply("FINDFEEDBACKS", feedbackPage(1, 9));
    openList();
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS"));
    ui.settle();
    ui.pullUp(*list->myTableView);
    ui.settle();
    EXPECT_EQ(packets("FINDFEEDBACKS").size(), 1u) << "nine rows: the footer does not load more";

    // A refresh with ten rows allows loading more. The pull-up then asks for page 2 and its three
    // items make 13 rows.
    peer.queueReply("FINDFEEDBACKS", feedbackPage(1, 10));
    ui.pullToRefresh(*list->myTableView);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS", 2));
    ui.settle();
    peer.queueReply("FINDFEEDBACKS", feedbackPage(11, 3));
    ui.pullUp(*list->myTableView);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS", 3));
    EXPECT_EQ(packets("FINDFEEDBACKS")[2],
              R"({"requestType":"FINDFEEDBACKS","userCode":"P1","pageNumber":2,"parentCode":"P1"})");
    ui.advance(0.2);
    EXPECT_EQ(list->myTableView->numberOfRows(0), 13);
    EXPECT_FALSE(list->list->isLoadingMore());
    // An empty further page keeps the number for next time.
    peer.queueReply("FINDFEEDBACKS", PeerReply::json(ok({{"feedbacks", Json::array()}})));
    ui.pullUp(*list->myTableView);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS", 4));
    EXPECT_EQ(ui.hudText(), "没有更多数据了");
    // After page 2 the empty reply was for page 3, and that number is kept for the next pull.
    EXPECT_EQ(Json::parse(packets("FINDFEEDBACKS")[3])["pageNumber"], 3);
}

// Under the application's opaque bar the list takes what the bars leave:
// ten feedbacks scrolled to the end show the tenth whole.
TEST_F(FeedbackTest, TenFeedbacksScrolledToTheEndShowTheTenthWhole) {
    // A background image makes the bar opaque, so the list sits below the bar and not under it.
    navigationBarAppearance().backgroundImage = Image::named("navBar.png");
    peer.queueReply("FINDFEEDBACKS", feedbackPage(1, 10));
    openList();
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS"));
    ui.settle();
    auto& table = *list->myTableView;
    ASSERT_EQ(table.numberOfRows(0), 10);
    ASSERT_GT(table.contentSize.height, table.bounds().height()) << "the list scrolls";
    // Every layout fault that frameFaults finds in the window fails the test.
    for (auto& fault : apptest::frameFaults(*window)) ADD_FAILURE() << fault;
    ui.pullUp(table);
    ui.settle();
    auto tenth = ui.findText("第10条反馈");
    ASSERT_TRUE(tenth) << ui.dump();
    auto cell = row(9);
    ASSERT_TRUE(cell);
    // The tenth row's bubble must lie wholly inside what the window shows.
    EXPECT_TRUE(ui.seesWhole(*cell->bgView))
        << ::testing::PrintToString(cell->bgView->convertRect(cell->bgView->bounds(), window.get()));
}

TEST_F(FeedbackTest, ARefusedFirstPageWithNothingShownLeavesTheEmptyTextAndTheListStaysPullable) {
    struct Case {
        const char* what;
        PeerReply reply;
        const char* message;
    };
    const Case cases[] = {
        {"refused", PeerReply::json(refused("暂无数据")), "暂无数据"},
        {"network failure", PeerReply::close(), "网络连接失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer.queueReply("FINDFEEDBACKS", c.reply);
        openList();
        ui.advance(0.5);
        ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS"));
        EXPECT_EQ(ui.hudText(), c.message);
        // The message is gone 0.75 s later, and the empty list can still be scrolled and pulled.
        ui.advance(0.75);
        EXPECT_EQ(ui.hudText(), "");
        EXPECT_TRUE(list->myTableView->scrollEnabled);
        peer.queueReply("FINDFEEDBACKS", feedbackPage(1, 1));
        ui.pullToRefresh(*list->myTableView);
        ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS", 2));
        ui.settle();
        EXPECT_TRUE(ui.sees("第1条反馈"));
        EXPECT_FALSE(ui.sees(UserFeedbackController::kEmptyText));
        // Clearing the records lets the next case count its requests from one again.
        peer.clearRecords();
    }
}

TEST_F(FeedbackTest, AnAcceptedFeedbackFromTheListsFormRemovesTheEmptyTextAndLoadsTheListAgain) {
    peer.queueReply("FINDFEEDBACKS", PeerReply::json(refused("还没有反馈")));
    openList();
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS"));
    // After the refusal, the empty text shows within a second.
    ui.advance(1);
    EXPECT_TRUE(ui.sees(UserFeedbackController::kEmptyText));

    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ui.settle();
    ASSERT_TRUE(form());
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav),
              (std::vector<std::string>{"UserFeedbackController", "FeedbackViewController"}));
    ui.typeInto(*form()->myTextView, "希望增加作业提醒");
    peer.queueReply("FEEDBACK", PeerReply::json(ok()));
    // The list's reply is queued before sending, because an accepted feedback makes the list load
    // again.
    peer.queueReply("FINDFEEDBACKS", feedbackPage(1, 1));
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ASSERT_TRUE(replied("FEEDBACK", "httpLogInFormat"));
    EXPECT_EQ(ui.hudText(), "已收录，感谢您的反馈");
    // One second after "已收录" the form is popped and the empty text is already gone. The reload
    // goes out half a second later, the same delay as at opening.
    ui.advance(1.0);
    ui.settle();
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav), (std::vector<std::string>{"UserFeedbackController"}));
    EXPECT_FALSE(ui.sees(UserFeedbackController::kEmptyText));
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDFEEDBACKS", "FINDFEEDBACKS", 2));
    ui.settle();
    EXPECT_TRUE(ui.sees("第1条反馈"));
}

TEST_F(FeedbackTest, TheFormRefusesABlankTextOnTheSpotAndSendsAnyOtherAsTyped) {
    struct Case {
        const char* typed;
        bool sent;
    };
    // Empty and whitespace-only text is refused locally and sends nothing. Any other text is sent
    // untrimmed, and its tab shows as \t in the JSON.
    const Case cases[] = {{"", false}, {"  \t ", false}, {"\t 作业太多了 ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        peer.clearRecords();
        openForm();
        EXPECT_EQ(nav->navigationBar()->title(), "用户反馈");
        form()->myTextView->text = c.typed;
        peer.queueReply("FEEDBACK", PeerReply::json(refused("00", "内容含有敏感词")));
        ASSERT_TRUE(ui.tapRightBarButton(*nav));
        if (!c.sent) {
            EXPECT_EQ(ui.hudText(), "请输入反馈内容");
            ui.advance(1);
            EXPECT_TRUE(packets("FEEDBACK").empty());
            continue;
        }
        ASSERT_TRUE(replied("FEEDBACK", "httpLogInFormat"));
        // objectCode and parentCode are the parent's code, objType is P and appType is I.
        EXPECT_EQ(packets("FEEDBACK")[0], std::string(R"({"requestType":"FEEDBACK","objectCode":"P1","content":")") +
                                              "\\t 作业太多了 " +
                                              R"(","objType":"P","parentCode":"P1","appType":"I"})");
        // Refused: the server's text; the form stays with its text and can send again.
        EXPECT_EQ(ui.hudText(), "内容含有敏感词");
        ui.advance(1.5);
        EXPECT_TRUE(form());
        EXPECT_EQ(form()->myTextView->text, c.typed);
        EXPECT_TRUE(form()->sendItem->enabled);
    }
}

TEST_F(FeedbackTest, SendIsDisabledWhileAFeedbackIsOnItsWayAndANetworkFailureEnablesItAgain) {
    openForm();
    ui.typeInto(*form()->myTextView, "建议");
    // The held reply keeps the request at the peer until release, then closes the connection,
    // which the form reports as a network failure.
    peer.queueReply("FEEDBACK", PeerReply::close().held());
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.run();
    EXPECT_EQ(ui.hudText(), "正在提交数据...");
    EXPECT_FALSE(form()->sendItem->enabled);
    form()->go();  // a second press does nothing
    peer.release();
    ASSERT_TRUE(replied("FEEDBACK", "httpLogInFormat"));
    EXPECT_EQ(packets("FEEDBACK").size(), 1u);
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    ui.advance(2);
    EXPECT_TRUE(form());
    EXPECT_TRUE(form()->sendItem->enabled);
    // After the failure the form keeps its text and sending is enabled again.
    EXPECT_EQ(form()->myTextView->text, "建议");
}

TEST_F(FeedbackTest, AFeedbackSentWhileAnotherFixedKeyRequestRunsIsReallySentAndAcceptedOnlyByItsOwnReply) {
    int announced = 0;
    // Counts posts of kAddedNotification. The observer is registered under this and removed at the
    // end.
    NotificationCenter::defaultCenter().addObserver(
        FeedbackViewController::kAddedNotification, [&](const Notification&) { ++announced; }, this);
    openForm();
    // The Discover tab's entries are on their way under the same key.
    peer.queueReply("FINDEXPLORES", PeerReply::json(ok(Json::array())).held());
    ServerRequests::send(
        op::FINDEXPLORES{.stuCode = "S1", .lastTime = "1970-01-01", .parentCode = "P1", .cityCode = "C1"},
        [](const ServerReply&) {});
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.typeInto(*form()->myTextView, "希望增加作业提醒");
    peer.queueReply("FEEDBACK", PeerReply::json(refused("01", "系统繁忙")));
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ui.advance(0.1);
    EXPECT_EQ(ui.hudText(), "正在提交数据...");
    EXPECT_TRUE(packets("FEEDBACK").empty());
    peer.release();
    ASSERT_TRUE(replied("FEEDBACK", "httpLogInFormat"));
    EXPECT_EQ(packets("FEEDBACK").size(), 1u);
    // The Discover reply ("操作成功") was not taken for the feedback's.
    EXPECT_EQ(ui.hudText(), "系统繁忙");
    ui.advance(2);
    // A refused feedback posts no added notification and leaves the form open.
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(form());
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST(UserFeedBackTest, AnItemWithMissingOrShortValuesShowsEmptyTextsAndWhatThereIsOfItsDay) {
    // A null content gives "". A createTime too short for a full day gives day() back whole.
    // rcontent 5 becomes "5", so the reply has height.
    auto item = UserFeedBack::userFeedBackWithDict({{"content", nullptr}, {"createTime", "2026-1"}, {"rcontent", 5}});
    EXPECT_EQ(item->content, "");
    EXPECT_EQ(item->day(), "2026-1");
    EXPECT_EQ(item->rcontent, "5");
    EXPECT_GT(item->contentSize.height, 0);
    // Line breaks are removed, so a reply of just "\n" lays out like no reply: zero width and a
    // textGap of 24.
    auto empty = UserFeedBack::userFeedBackWithDict({{"rcontent", "\n"}});
    EXPECT_EQ(empty->contentSize.width, 0);
    EXPECT_EQ(empty->textGap(), 24);
}

}  // namespace

// Homework, the leave form, leave records and detail, the time card and the
// month calendar against the application-server peer.
#include <gtest/gtest.h>

#include "classlife/HomeworkViewController.h"
#include "classlife/LeaveContentController.h"
#include "classlife/LeaveRecordViewController.h"
#include "classlife/LeaveViewController.h"
#include "classlife/MyCalendarDemoViewController.h"
#include "classlife/TimeCardViewController.h"
#include "platform/HttpClient.h"
#include "platform/TextMetrics.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageCache.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::envelope;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

class ClassDayScreensTest : public classlifetest::ClassLifeTest {
protected:
    // Lets pending transitions finish before casting, so a screen that was pushed with animation
    // is already on top.
    template <class T>
    std::shared_ptr<T> topAs() {
        ui.settle();
        return std::dynamic_pointer_cast<T>(top());
    }
    // Joins the non-empty Label texts of each row's cell with "|", in subview order; a row without
    // a cell gives an empty string.
    std::vector<std::string> rowTexts(TableView& table) {
        std::vector<std::string> out;
        for (int r = 0; r < table.numberOfRows(0); ++r) {
            auto cell = table.cellForRow({0, r});
            std::string text;
            for (auto& v : cell ? cell->subviews() : std::vector<std::shared_ptr<View>>{})
                if (auto l = std::dynamic_pointer_cast<Label>(v); l && !l->text.empty())
                    text += (text.empty() ? "" : "|") + l->text;
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(ClassDayScreensTest, HomeworkListsTheDaysItemsAndClearsTheMarkOnlyAfterAnAnswer) {
    const std::string longText(60, 'a');  // 0.5 em × 14 = 7 points each: 420 points in 240 → 2 lines
    // The first request is held and then closed, so the loading text can be checked while it waits
    // and the failure text afterwards; a failed fetch saves no refresh time.
    peer.queueReply("HOMEWORKDAYO", PeerReply::close().held());
    // Items are split on "=|=" and each subject from its content on "=+="; the last item has no
    // content.
    peer.queueReply("HOMEWORKDAYO", PeerReply::json(ok({{"content", "语文=+=背诵=|=数学=+=" + longText + "=|=美术"}})));
    auto first = std::make_shared<HomeworkViewController>();
    first->date = "2026-12-12";
    first->student = child;
    show(first);
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.run();
    EXPECT_EQ(ui.hudText(), "正在获取数据...");
    peer.release();
    ASSERT_TRUE(replied("HOMEWORKDAYO", "HOMEWORKDAYO"));
    EXPECT_EQ(
        packets("HOMEWORKDAYO").at(0),
        R"({"requestType":"HOMEWORKDAYO","schoolCode":"SCH1","classCode":"C1","date":"2026-12-12","parentCode":"P1"})");
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    EXPECT_FALSE(UserDefaults::standard().stringForKey("HomeWorkRefeshLastTime_S1"));

    // A new screen sends again and gets the second queued reply; on success a refresh time is
    // saved per student.
    auto screen = std::make_shared<HomeworkViewController>();
    screen->date = "2026-12-12";
    screen->student = child;
    show(screen);
    ASSERT_TRUE(replied("HOMEWORKDAYO", "HOMEWORKDAYO", 2));
    EXPECT_EQ(UserDefaults::standard().stringForKey("HomeWorkRefeshLastTime_S1"), "2026-12-12 09:30:00");
    EXPECT_EQ(nav->navigationBar()->title(), "家庭作业");
    EXPECT_TRUE(ui.sees("李小明    三年级(1)班"));
    EXPECT_TRUE(ui.sees("2026-12-12"));
    EXPECT_EQ(ui.hudText(), "");
    auto& table = *screen->myTableView;
    ASSERT_EQ(table.numberOfRows(0), 3);
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"语文|背诵", "数学|" + longText, "美术"}));
    EXPECT_EQ(table.rectForRow({0, 0}).height(), 17 + 51);
    EXPECT_EQ(table.rectForRow({0, 1}).height(), 34 + 51);
    EXPECT_EQ(table.rectForRow({0, 2}).height(), 51);  // an item without its content shows it empty

    // "全部" opens the calendar in homework mode.
    ui.tapRightBarButton(*nav);
    auto calendar = topAs<MyCalendarDemoViewController>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->type, 0);
    EXPECT_EQ(nav->navigationBar()->title(), "家庭作业");
}

// Slow pictures (a class circle's, announced large, arriving a piece at a
// time) fill the budget of downloads held; the homework the server answers
// at once still shows, for the application's requests have a budget of
// their own.
TEST_F(ClassDayScreensTest, HomeworkShowsWhileSlowPicturesFillTheDownloads) {
    // Each picture is announced at 256 KiB and sent in 1024-byte pieces only as the test allows,
    // so the four of them can hold the whole 1 MiB budget set here.
    constexpr std::size_t kAnnounced = 256u << 10;
    peer.serveReply("/portalis/upload/circle/",
                    PeerReply::slow(std::make_shared<const std::string>(kAnnounced, 'p'), 1024, 0).pacedByTest());
    platform::setHttpBodyBudget(4 * kAnnounced);
    std::vector<std::shared_ptr<ImageView>> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(std::make_shared<ImageView>(Rect(0, 0, 90, 90)));
        ImageCache::shared().setImage(pictures.back(),
                                      peer.url("/portalis/upload/circle/" + std::to_string(i) + ".jpg"), "moren3.png");
    }
    // Waits until the held bytes reach the budget and records whether they did, instead of
    // asserting straight away.
    const bool filled = runUntil([&] { return platform::httpBodyUse().held >= 4 * kAnnounced; });

    peer.queueReply("HOMEWORKDAYO", PeerReply::json(ok({{"content", "语文=+=背诵"}})));
    auto screen = std::make_shared<HomeworkViewController>();
    screen->date = "2026-12-12";
    screen->student = child;
    show(screen);
    // The outcome is captured first, then the 4 × 256 KiB / 1024 = 1024 pieces are released and
    // the normal budget is restored, all before any assertion, so a failing check leaves no stuck
    // downloads or small budget for later tests.
    const bool shown = replied("HOMEWORKDAYO", "HOMEWORKDAYO");
    const auto rows = rowTexts(*screen->myTableView);
    const std::string overlay = ui.hudText();
    peer.allowPieces(4 * kAnnounced / 1024);
    platform::setHttpBodyBudget(platform::kHttpBodyBudget);
    ASSERT_TRUE(filled);
    ASSERT_TRUE(shown) << "the reply waits behind the pictures";
    EXPECT_EQ(rows, std::vector<std::string>{"语文|背诵"});
    EXPECT_EQ(overlay, "");
}

TEST_F(ClassDayScreensTest, TheHomeworkOfADayIsJudgedOnTheMessageAndANoHomeworkDaySaysSo) {
    struct Case {
        bool ofADay;
        PeerReply reply;
        std::string hud;
        int rows;
        double noneY;  // 0: no "今天没有布置家庭作业"
    };
    const Json items = {{"RESULT", {{"content", "语文=+=背诵"}}}};
    // The list screen treats "成功" as success and shows "操作成功" as a message; the day screen shows
    // "成功" as a message and lists nothing for "操作成功", whatever the code; a "40" refusal shows the
    // no-homework text at y 80 on the list screen and 120 on the day screen.
    const Case cases[] = {
        {false, PeerReply::json(envelope("00", "成功", items)), "", 1, 0},
        {true, PeerReply::json(envelope("00", "成功", items)), "成功", 0, 0},
        {true, PeerReply::json(envelope("01", "操作成功", items)), "", 0, 0},
        {false, PeerReply::json(envelope("01", "操作成功", items)), "操作成功", 0, 0},
        {false, PeerReply::json(refused("40", "没有作业")), "", 0, 80},
        {true, PeerReply::json(refused("40", "没有作业")), "", 0, 120},
    };
    SignedInSession::shared()->parent = nullptr;  // nobody signed in: no parent code
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        peer.queueReply("HOMEWORKDAYO", c.reply);
        std::shared_ptr<HomeworkViewController> screen =
            c.ofADay ? std::make_shared<HomeworkDeailViewController>() : std::make_shared<HomeworkViewController>();
        screen->student = child;  // opened from the class board: no date
        show(screen);
        // Each case sends one more request, so replied is given the running count.
        ASSERT_TRUE(replied("HOMEWORKDAYO", "HOMEWORKDAYO", static_cast<std::size_t>(++n)));
        EXPECT_EQ(ui.hudText(), c.hud);
        EXPECT_EQ(screen->myTableView->numberOfRows(0), c.rows);
        auto none = ui.findText(HomeworkViewController::kNoHomework);
        EXPECT_EQ(none ? none->frame().y() : 0, c.noneY);
        // Only the list screen offers a right-hand button.
        EXPECT_EQ(nav->navigationBar()->rightItem() != nullptr, !c.ofADay);
        // Lets this case's message clear before the next screen opens.
        ui.advance(1);
    }
    // Nothing is left out when a value is missing.
    EXPECT_EQ(packets("HOMEWORKDAYO").at(0),
              R"({"requestType":"HOMEWORKDAYO","schoolCode":"SCH1","classCode":"C1","date":"","parentCode":""})");
}

TEST_F(ClassDayScreensTest, ALeaveRequestIsCheckedSentAndThenShownInTheRecordsAndTheDetail) {
    auto form = std::make_shared<LeaveViewController>();
    form->student = child;
    form->startDate = "2026-12-12";
    form->endDate = "2026-12-12";
    show(form);
    EXPECT_EQ(nav->navigationBar()->title(), "学生请假");

    // No reason: refused on the spot; the untouched prompt is no reason.
    ui.tapRightBarButton(*nav);
    EXPECT_EQ(ui.hudText(), "请填写请假理由");
    ui.settle();  // the message holds the form while it shows

    // The reason holds 100 characters, typed or pasted.
    ui.typeInto(*form->myTextView, std::string(99, 'x'));
    EXPECT_EQ(form->myTextView->text.size(), 99u);
    EXPECT_TRUE(ui.typeInto(*form->myTextView, "y"));
    EXPECT_FALSE(form->myTextView->typeText("z"));
    EXPECT_FALSE(form->myTextView->replace({50, 0}, "粘贴的长文本"));
    EXPECT_TRUE(form->myTextView->replace({0, 100}, "发烧"));
    EXPECT_TRUE(form->myTextView->replace({2, 0}, "，在家休息"));

    // An end day before the start day: said after "确定", and nothing is sent.
    ui.tap(form->dateBar->endDateBtn);
    ui.settle();
    EXPECT_EQ(form->dateView->frame().y(), 568 - 240);
    form->dateView->datePicker->simulatePick(dateFromComponents({2026, 12, 10, 12, 0, 0}));
    EXPECT_EQ(form->dateBar->endDateBtn->titleForState(StateNormal), "2026-12-10");
    EXPECT_EQ(form->startDate, "2026-12-12");
    ui.tap(form->dateView->sureButton);
    EXPECT_EQ(ui.hudText(), "结束时间不能早于开始时间");
    ui.settle();
    EXPECT_EQ(form->dateView->frame().y(), 568);
    // Sending checks the same rule again and shows the same message.
    ui.tapRightBarButton(*nav);
    EXPECT_EQ(ui.hudText(), "结束时间不能早于开始时间");
    EXPECT_TRUE(packets("ADDLEAVE").empty());
    ui.settle();

    ui.tap(form->dateBar->endDateBtn);
    form->dateView->datePicker->simulatePick(dateFromComponents({2026, 12, 14, 12, 0, 0}));
    ui.tap(form->dateView->sureButton);
    ui.advance(1);

    // Refused: the form stays filled; accepted: "发送成功", then the records.
    peer.queueReply("ADDLEAVE", PeerReply::json(refused("班主任未设置")).held());
    peer.queueReply("ADDLEAVE", PeerReply::json(ok()));
    ui.tapRightBarButton(*nav);
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.run();
    EXPECT_EQ(ui.hudText(), "正在提交数据...");
    peer.release();
    ASSERT_TRUE(replied("ADDLEAVE", "ADDLEAVE"));
    EXPECT_EQ(
        packets("ADDLEAVE").at(0),
        R"({"requestType":"ADDLEAVE","stuCode":"S1","startDate":"2026-12-12","endDate":"2026-12-14","parentCode":"P1","classCode":"C1","schCode":"SCH1","note":"发烧，在家休息"})");
    EXPECT_EQ(ui.hudText(), "班主任未设置");
    ui.advance(1);
    peer.setReply("FINDLEAVELISTBYSTUDENT",
                  PeerReply::json(ok(
                      {{"list",
                        {{{"startDate", "2026-12-12"}, {"endDate", "2026-12-14"}, {"state", "I"}, {"leaveCode", "L9"}},
                         {{"startDate", "2026-12-01"}, {"endDate", "2026-12-01"}, {"state", "Y"}}}}})));
    ui.tapRightBarButton(*nav);
    ASSERT_TRUE(replied("ADDLEAVE", "ADDLEAVE", 2));
    EXPECT_EQ(ui.hudText(), "发送成功");
    // "发送成功" holds the form for one second before the records screen replaces it.
    ui.advance(0.99);
    EXPECT_EQ(top(), form);
    ui.advance(0.01);
    auto records = topAs<LeaveRecordViewController>();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->type, 0);
    EXPECT_EQ(nav->navigationBar()->rightItem(), nullptr);
    ASSERT_TRUE(replied("FINDLEAVELISTBYSTUDENT", "FINDLEAVELISTBYSTUDENT"));
    // The records screen asks for the submitted range on page "1", sent as a string; state "I"
    // reads "待批假" and "Y" reads "已准假".
    EXPECT_EQ(
        packets("FINDLEAVELISTBYSTUDENT").at(0),
        R"({"requestType":"FINDLEAVELISTBYSTUDENT","stuCode":"S1","startDate":"2026-12-12","endDate":"2026-12-14","pageNumber":"1"})");
    EXPECT_EQ(rowTexts(*records->myTableView),
              (std::vector<std::string>{"2026-12-12至2026-12-14请假|待批假", "2026-12-01至2026-12-01请假|已准假"}));

    peer.setReply("FINDLEAVEDETAIL", PeerReply::json(ok({{"startDate", "2026-12-12"},
                                                         {"endDate", "2026-12-14"},
                                                         {"note", "发烧，在家休息"},
                                                         {"state", "I"},
                                                         {"tchName", "王芳"}})));
    // Tapping the first record sends its leaveCode L9 for the detail.
    ui.tapRow(*records->myTableView, {0, 0});
    auto detail = topAs<LeaveContentController>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(replied("FINDLEAVEDETAIL", "FINDLEAVEDETAIL"));
    EXPECT_EQ(packets("FINDLEAVEDETAIL").at(0), R"({"requestType":"FINDLEAVEDETAIL","leaveCode":"L9"})");
    EXPECT_EQ(rowTexts(*detail->myTableView),
              (std::vector<std::string>{"状   态|待批假", "时   间|2026-12-12至2026-12-14", "事   由|发烧，在家休息",
                                        "批假人|王芳", "意   见"}));
    EXPECT_EQ(ui.hudText(), "");
}

TEST_F(ClassDayScreensTest, LeaveRowsShowTheirOwnStateInItsColourAndTheRangeIsChecked) {
    Json list = Json::array();
    // Twelve records cycle through five states, so each state comes up more than once and a reused
    // cell must be filled again.
    const char* states[] = {"Y", "N", "I", "Y", "X"};
    for (int i = 0; i < 12; ++i)
        list.push_back({{"startDate", "2026-11-" + std::to_string(10 + i)},
                        {"endDate", "2026-11-" + std::to_string(10 + i)},
                        {"state", states[i % 5]},
                        {"leaveCode", "L" + std::to_string(i)}});
    peer.queueReply("FINDLEAVELISTBYSTUDENT", PeerReply::json(ok({{"list", list}})));
    peer.queueReply("FINDLEAVELISTBYSTUDENT", PeerReply::json(ok({{"list", Json::array()}})));
    auto records = std::make_shared<LeaveRecordViewController>();
    records->student = child;
    records->startDate = "2026-11-01";
    records->endDate = "2026-11-30";
    records->type = 1;
    show(records);
    ASSERT_TRUE(replied("FINDLEAVELISTBYSTUDENT", "FINDLEAVELISTBYSTUDENT"));
    auto& table = *records->myTableView;
    // Scroll through every row so cells are reused; each shows its own state.
    const Color grey = Color::rgb(143, 143, 143);
    // "Y" shows green "已准假", "N" red "未准假", "I" grey "待批假", and an unknown state grey with no
    // text.
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        table.scrollToRow({0, r}, ScrollPosition::Bottom, false);
        ui.run();
        auto cell = std::dynamic_pointer_cast<LeaveRecordCell>(table.cellForRow({0, r}));
        ASSERT_NE(cell, nullptr);
        const std::string expected[] = {"已准假", "未准假", "待批假", "已准假", ""};
        const Color green = Color::rgb(71, 189, 84);
        const Color colours[] = {green, Color::rgb(202, 36, 44), grey, green, grey};
        EXPECT_EQ(cell->statusLabel->text, expected[r % 5]);
        EXPECT_EQ(cell->statusLabel->textColor, colours[r % 5]);
    }
    // More cells were requested than are visible, which shows that cells were reused during the
    // scroll.
    EXPECT_GT(table.cellsRequested(), table.visibleCells().size());

    // More than nine rows: a pull-up asks page 2 as a number; empty: "没有更多数据了".
    ui.pullUp(table);
    ASSERT_TRUE(replied("FINDLEAVELISTBYSTUDENT", "FINDLEAVELISTBYSTUDENT", 2));
    EXPECT_NE(packets("FINDLEAVELISTBYSTUDENT").at(1).find(R"("pageNumber":2})"), std::string::npos);
    EXPECT_EQ(ui.hudText(), "没有更多数据了");
    ui.advance(1);

    // A further page keeps the range its rows were asked for.
    const std::string shownRange = R"("startDate":"2026-11-01","endDate":"2026-11-30","pageNumber":2})";
    // Sends one empty further page and checks that it still asks for the range the rows were
    // loaded with and keeps all twelve rows.
    auto pullUpAsksTheShownRange = [&](std::size_t sent) {
        peer.queueReply("FINDLEAVELISTBYSTUDENT", PeerReply::json(ok({{"list", Json::array()}})));
        ui.pullUp(table);
        ASSERT_TRUE(replied("FINDLEAVELISTBYSTUDENT", "FINDLEAVELISTBYSTUDENT", sent));
        EXPECT_NE(packets("FINDLEAVELISTBYSTUDENT").at(sent - 1).find(shownRange), std::string::npos)
            << packets("FINDLEAVELISTBYSTUDENT").at(sent - 1);
        ui.advance(1);
        EXPECT_EQ(table.numberOfRows(0), 12);
    };

    // A day turned without "确定" is not yet the range.
    ui.tap(records->dateBar->startDateBtn);
    records->datePanel->datePicker->simulatePick(dateFromComponents({2026, 11, 20, 12, 0, 0}));
    EXPECT_EQ(records->dateBar->startDateBtn->titleForState(StateNormal), "2026-11-20");
    pullUpAsksTheShownRange(3);

    // A start after the end is refused on "确定" and leaves the range as it was;
    // a good range asks page 1 again.
    records->datePanel->datePicker->simulatePick(dateFromComponents({2026, 12, 5, 12, 0, 0}));
    EXPECT_EQ(records->dateBar->startDateBtn->titleForState(StateNormal), "2026-12-05");
    ui.tap(records->datePanel->sureButton);
    EXPECT_EQ(ui.hudText(), "结束时间不能早于开始时间");
    // No request is sent for the refused range.
    EXPECT_EQ(packets("FINDLEAVELISTBYSTUDENT").size(), 3u);
    ui.advance(1.5);
    pullUpAsksTheShownRange(4);
    // With the end on 6 December the range is valid, so "确定" reloads from page "1", and the empty
    // reply clears the table without a message.
    ui.tap(records->dateBar->endDateBtn);
    records->datePanel->datePicker->simulatePick(dateFromComponents({2026, 12, 6, 12, 0, 0}));
    peer.queueReply("FINDLEAVELISTBYSTUDENT", PeerReply::json(ok({{"list", Json::array()}})));
    ui.tap(records->datePanel->sureButton);
    ASSERT_TRUE(replied("FINDLEAVELISTBYSTUDENT", "FINDLEAVELISTBYSTUDENT", 5));
    EXPECT_NE(packets("FINDLEAVELISTBYSTUDENT")
                  .at(4)
                  .find(R"("startDate":"2026-12-05","endDate":"2026-12-06","pageNumber":"1")"),
              std::string::npos);
    EXPECT_EQ(table.numberOfRows(0), 0);
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_TRUE(ui.sees("全部"));
}

TEST_F(ClassDayScreensTest, TheLeaveDetailShowsEmptyLinesForMissingValuesAndNothingAfterARefusal) {
    // A good reply with an unknown state and no other fields still gives all five rows, holding
    // only their labels and a "至" between empty dates; a refusal leaves the table empty and shows
    // its message.
    for (bool good : {true, false}) {
        SCOPED_TRACE(good);
        peer.queueReply("FINDLEAVEDETAIL",
                        good ? PeerReply::json(ok({{"state", "Q"}})) : PeerReply::json(refused("记录不存在")));
        auto detail = std::make_shared<LeaveContentController>();
        // No student is set, only the leave code, so the request carries nothing but leaveCode.
        detail->leaveCode = "L1";  // from a notification naming no known child
        show(detail);
        ASSERT_TRUE(replied("FINDLEAVEDETAIL", "FINDLEAVEDETAIL", good ? 1 : 2));
        if (good) {
            EXPECT_EQ(rowTexts(*detail->myTableView),
                      (std::vector<std::string>{"状   态", "时   间|至", "事   由", "批假人", "意   见"}));
        } else {
            EXPECT_EQ(detail->myTableView->numberOfRows(0), 0);
            EXPECT_EQ(ui.hudText(), "记录不存在");
        }
    }
}

TEST_F(ClassDayScreensTest, TheTimeCardListsThePunchesAndOpensTheMonthFromHomeOnly) {
    // Each punch time becomes one row that names the child.
    peer.setReply("FINDDAYMJK", PeerReply::json(ok({{"dateTime", {"2026-12-12 07:42:18", "2026-12-12 16:35:02"}}})));
    auto card = std::make_shared<TimeCardViewController>();
    card->date = "2026-12-12";
    card->student = child;
    show(card);
    ASSERT_TRUE(replied("FINDDAYMJK", "FINDDAYMJK"));
    EXPECT_EQ(packets("FINDDAYMJK").at(0), R"({"requestType":"FINDDAYMJK","stuCode":"S1","date":"2026-12-12"})");
    EXPECT_EQ(rowTexts(*card->myTableView),
              (std::vector<std::string>{"李小明在2026-12-12 07:42:18进行打卡", "李小明在2026-12-12 16:35:02进行打卡"}));
    // From the card opened from home, the right button opens the calendar in time-card mode, and
    // the calendar offers no right button of its own.
    ui.tapRightBarButton(*nav);
    auto calendar = topAs<MyCalendarDemoViewController>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->type, 1);
    EXPECT_EQ(nav->navigationBar()->title(), "打卡考勤");
    EXPECT_EQ(nav->navigationBar()->rightItem(), nullptr);

    // A day of the calendar opens its time card, which offers no "全部".
    ui.tap(calendar->myCalendar->currentView->cellForDay(5));
    auto day = topAs<TimeCardViewController>();
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->date, "2026-12-05");
    EXPECT_EQ(day->type, 1);
    EXPECT_EQ(nav->navigationBar()->rightItem(), nullptr);
    ASSERT_TRUE(replied("FINDDAYMJK", "FINDDAYMJK", 2));
}

TEST_F(ClassDayScreensTest, TheCalendarOpensEachModesScreenForTheTappedDay) {
    peer.setReply("HOMEWORKDAYO", PeerReply::json(refused("40", "没有作业")));
    peer.setReply("FINDLEAVELISTBYSTUDENT", PeerReply::json(ok({{"list", Json::array()}})));
    // The calendar opens on the fixture's current month, 2026-12, for both modes.
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        auto calendar = std::make_shared<MyCalendarDemoViewController>();
        calendar->student = child;
        calendar->type = type;
        show(calendar);
        EXPECT_EQ(calendar->myCalendar->currentView->dateLabel->text, "2026-12");
        EXPECT_EQ(calendar->myCalendar->frame(), Rect(5, 91, 310, 350));
        // A long press opens nothing; the right arrow moves on a month, so day 9 is 2027-01-09.
        ui.longPress(calendar->myCalendar->currentView->cellForDay(3));
        EXPECT_EQ(top(), calendar);
        ui.tap(calendar->myCalendar->currentView->rightArrow);
        ui.tap(calendar->myCalendar->currentView->cellForDay(9));
        // Mode 0 opens the homework of that day; mode 2 opens the leave records with that day as
        // both start and end.
        if (type == 0) {
            auto hw = topAs<HomeworkDeailViewController>();
            ASSERT_NE(hw, nullptr);
            EXPECT_EQ(hw->date, "2027-01-09");
        } else {
            auto records = topAs<LeaveRecordViewController>();
            ASSERT_NE(records, nullptr);
            EXPECT_EQ(records->startDate, "2027-01-09");
            EXPECT_EQ(records->endDate, "2027-01-09");
            // "全部" comes back to the calendar; "请假" opens the form for today.
            ui.tapRightBarButton(*nav);
            ui.settle();
            EXPECT_EQ(top(), calendar);
            EXPECT_EQ(nav->navigationBar()->title(), "学生请假");
            ui.tapRightBarButton(*nav);
            auto form = topAs<LeaveViewController>();
            ASSERT_NE(form, nullptr);
            // The form takes today's date, not the January day that was tapped.
            EXPECT_EQ(form->startDate, "2026-12-12");
            EXPECT_EQ(form->endDate, "2026-12-12");
        }
    }
    // dayText pads month and day to two digits.
    EXPECT_EQ(MyCalendarDemoViewController::dayText(2026, 3, 5), "2026-03-05");
    EXPECT_EQ(MyCalendarDemoViewController::dayText(2026, 11, 12), "2026-11-12");
}

}  // namespace

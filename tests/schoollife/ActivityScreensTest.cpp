// The activities against the application-server peer: the list and the
// activity page, the entry form with its one picture, and the entries with
// the one vote a day.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ZorvoAPIClient.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Inspector.h"
#include "schoollife/ActivityViewController.h"
#include "schoollife/CheckEnrollViewController.h"
#include "schoollife/EnrollViewController.h"
#include "support/AbsurdNumbers.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

// Builds one activity row. isStart, isEnd and haEnroll are integer flags, and the code is appended
// to the title.
Json activity(const std::string& code, int isStart, int isEnd, int haEnroll) {
    return {{"splendorCode", code},
            {"splendorTitle", "才艺秀" + code},
            {"splendorDesc", "展示孩子的才艺"},
            {"isStart", isStart},
            {"isEnd", isEnd},
            {"haEnroll", haEnroll},
            {"startTime", "2026-12-01 00:00:00"},
            {"endTime", "2026-12-31 00:00:00"}};
}

Json entry(const std::string& code, int counts) {
    return {{"enrollCode", code}, {"enrollName", "作品" + code}, {"enrollDesc", "描述"}, {"counts", counts}};
}

// Wraps entry rows in a successful reply. isVote and voteCode are sent as strings.
Json entriesPage(const std::string& isVote, const std::string& voteCode, std::vector<Json> rows) {
    return ok({{"isVote", isVote}, {"voteCode", voteCode}, {"enrolls", rows}});
}

class ActivityScreensTest : public testsupport::SignedInTest {
protected:
    // Counts the entry-list replies awaited so far, so each openEntries call waits for the next
    // one.
    std::size_t lists = 0;  // entry lists asked so far
    // The reply is queued before the screen is shown, so the screen's first request receives it.
    // The activity is SP01, started, with the given isEnd. After half a second the test waits for
    // the lists-th reply.
    std::shared_ptr<CheckEnrollViewController> openEntries(Json page, int isEnd = 0) {
        peer.queueReply("GETENROLLLIST", PeerReply::json(page));
        auto screen = std::make_shared<CheckEnrollViewController>();
        screen->activity = Activity::activityWithDict(activity("SP01", 1, isEnd, 1));
        screen->type = 1;
        showInStack(screen);
        ui.advance(0.5);
        EXPECT_TRUE(replied("GETENROLLLIST", "GETENROLLLIST", ++lists));
        return screen;
    }
    // Returns the title of a row's enroll button, or an empty string when there is no such cell.
    std::string buttonOf(CheckEnrollViewController& s, int row) {
        auto cell = std::dynamic_pointer_cast<CheckEnrollCell>(s.myTableView->cellForRow({0, row}));
        return cell ? cell->enrollBtn->currentTitle() : "";
    }
};

TEST_F(ActivityScreensTest, TheListShowsEachStateAndThePageOffersTheButtonsItAllows) {
    SignedInSession::shared()->schCode = "SCH1";
    peer.queueReply("GETSPLENDORLIST", PeerReply::json(ok({{"splendors",
                                                            {activity("A", 1, 1, 1), activity("B", 1, 0, 1),
                                                             activity("C", 0, 0, 1), activity("D", 1, 0, 0)}}})));
    auto list = std::make_shared<ActivityViewController>();
    showInStack(list);
    ASSERT_TRUE(replied("GETSPLENDORLIST", "GETSPLENDORLIST"));
    EXPECT_EQ(
        packets("GETSPLENDORLIST").at(0),
        R"({"requestType":"GETSPLENDORLIST","schCode":"SCH1","createCode":"P1","pageNumber":"1","parentCode":"P1"})");
    EXPECT_TRUE(ui.sees("已结束"));
    EXPECT_TRUE(ui.sees("已开始"));
    EXPECT_TRUE(ui.sees("未开始"));
    EXPECT_TRUE(ui.sees("已报名"));
    EXPECT_TRUE(ui.sees("2026-12-01至2026-12-31"));
    struct Case {
        int row;
        const char* enroll;
        bool enrollReacts;
    };
    // Row A has ended and its button does not react. B is started and open, so it offers
    // enrolling. C has not started. D has haEnroll 0 and shows the already-enrolled title. Only
    // B's button reacts.
    for (const Case& c :
         {Case{0, "已结束", false}, Case{1, "报名", true}, Case{2, "未开始", false}, Case{3, "已报名", false}}) {
        ui.tapRow(*list->myTableView, {0, c.row});
        ui.settle();
        auto page = std::dynamic_pointer_cast<ShowDetailViewController>(top());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->enrollBtn->currentTitle(), c.enroll);
        EXPECT_EQ(page->enrollBtn->userInteractionEnabled, c.enrollReacts);
        EXPECT_EQ(page->seeAllBtn->currentTitle(), "进入投票");
        ui.tapBack(*nav);
        ui.settle();
    }
    // A refused page keeps the rows and can be asked again.
    peer.queueReply("GETSPLENDORLIST", PeerReply::json(refused("系统繁忙")));
    // Posting the enroll-success notification makes the list ask again. The refused reply's
    // message appears in the HUD, and the four rows remain.
    platform::NotificationCenter::defaultCenter().post("NotificationEnrollSuccess");
    ASSERT_TRUE(replied("GETSPLENDORLIST", "GETSPLENDORLIST", 2));
    EXPECT_EQ(ui.hudText(), "系统繁忙");
    EXPECT_EQ(list->list->count(), 4u);
}

TEST_F(ActivityScreensTest, AVoteCountsForTheEntryItWasCastForAndEndsTodaysVoting) {
    auto screen = openEntries(entriesPage("true", "", {entry("E1", 3), entry("E2", 5)}));
    EXPECT_EQ(
        packets("GETENROLLLIST").at(0),
        R"({"requestType":"GETENROLLLIST","userCode":"P1","splendorCode":"SP01","pageNumber":"1","parentCode":"P1"})");
    EXPECT_EQ(buttonOf(*screen, 0), "投票");
    auto first = screen->list->at(0);
    // The vote for E1 is on its way when a pull's page replaces the rows
    // (the pull made before the vote: no finger pulls beneath its overlay).
    peer.queueReply("GETENROLLLIST", PeerReply::json(entriesPage("true", "", {entry("E2", 5), entry("E1", 3)})).held());
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(peer.waitForHeld(1));
    peer.queueReply("VOTEENROLL", PeerReply::json(ok()).held());
    auto cell = std::dynamic_pointer_cast<CheckEnrollCell>(screen->myTableView->cellForRow({0, 0}));
    ui.tap(cell->enrollBtn);
    ASSERT_TRUE(ui.alert());
    EXPECT_TRUE(ui.pressAlertButton("是"));
    ASSERT_TRUE(peer.waitForHeld(2));
    EXPECT_EQ(
        packets("VOTEENROLL").at(0),
        R"({"requestType":"VOTEENROLL","userCode":"P1","splendorCode":"SP01","enrollCode":"E1","parentCode":"P1"})");
    // The list reply is released first, so the rows are swapped before the vote reply arrives.
    peer.release("GETENROLLLIST");
    ASSERT_TRUE(replied("GETENROLLLIST", "GETENROLLLIST", 2));
    peer.release();
    ASSERT_TRUE(replied("VOTEENROLL", "VOTEENROLL"));
    EXPECT_EQ(ui.hudText(), "投票成功");
    // E1 (now the second row) has the vote; E2 keeps its count.
    EXPECT_EQ(screen->list->at(0)->enrollCode, "E2");
    EXPECT_EQ(screen->list->at(0)->counts, 5);
    EXPECT_EQ(buttonOf(*screen, 1), "已投");
    EXPECT_EQ(buttonOf(*screen, 0), "投票");
    // The earlier E1 object went from 3 to 4. The new row 1, also E1, shows the voted title while
    // E2 keeps 5.
    EXPECT_EQ(first->counts, 4);

    // A refused page keeps the vote state: the other entry still says one vote a day.
    peer.queueReply("GETENROLLLIST", PeerReply::json(refused("系统繁忙")));
    ui.settle();
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("GETENROLLLIST", "GETENROLLLIST", 3));
    ui.settle();
    EXPECT_EQ(buttonOf(*screen, 1), "已投");
    auto other = std::dynamic_pointer_cast<CheckEnrollCell>(screen->myTableView->cellForRow({0, 0}));
    ui.tap(other->enrollBtn);
    auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, "一天只能投一次票，你今天已经投过了哦");
    ui.pressAlertButton("知道了");
}

TEST_F(ActivityScreensTest, ARefusedVoteChangesNothingAndAnEndedActivityOffersNoVote) {
    auto screen = openEntries(entriesPage("true", "", {entry("E1", 3)}));
    peer.queueReply("VOTEENROLL", PeerReply::json(refused("一天只能投一次票，你今天已经投过了哦")));
    ui.tap(std::dynamic_pointer_cast<CheckEnrollCell>(screen->myTableView->cellForRow({0, 0}))->enrollBtn);
    ui.pressAlertButton("是");
    ASSERT_TRUE(replied("VOTEENROLL", "VOTEENROLL"));
    EXPECT_EQ(ui.hudText(), "一天只能投一次票，你今天已经投过了哦");
    // A refused vote leaves the count at 3 and keeps isVote as "true".
    EXPECT_EQ(screen->list->at(0)->counts, 3);
    EXPECT_EQ(screen->isVote, "true");

    // isEnd 1 makes every row show the ended title instead of a vote button.
    auto ended = openEntries(entriesPage("true", "", {entry("E1", 3)}), 1);
    EXPECT_EQ(buttonOf(*ended, 0), "已结束");
}

TEST_F(ActivityScreensTest, TheEntryFormSendsThePictureAsHeadPhotoAndNeverLeavesTheOverlayUp) {
    auto form = std::make_shared<EnrollViewController>();
    form->activity = Activity::activityWithDict(activity("SP01", 1, 0, 1));
    showInStack(form);
    ui.tap(form->submitButton);
    EXPECT_EQ(ui.hudText(), "内容不能为空");
    ui.settle();  // the message holds the screen while it shows
    ui.typeInto(*form->titleTextView, "小画家");
    ui.typeInto(*form->detailTextView, "一幅画");  // still being edited when "报名" is pressed
    // An 8 by 8 RGB picture: 8 × 8 × 3 = 192 bytes, all with the value 90.
    form->myImg = Image::fromRgb(8, 8, std::vector<std::uint8_t>(192, 90));
    // The peer closes the connection. The request is still recorded, and the form shows the
    // network-failure message.
    peer.queueReply("ENROLLSPLENDOR", PeerReply::close());
    ui.tap(form->submitButton);
    ASSERT_TRUE(replied("ENROLLSPLENDOR", ZorvoAPIClient::kParentInfo));
    EXPECT_EQ(
        packets("ENROLLSPLENDOR").at(0),
        R"({"requestType":"ENROLLSPLENDOR","enrollName":"小画家","enrollDesc":"一幅画","splendorCode":"SP01","createCode":"P1"})");
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    ui.settle();
    // Once settled, no overlay remains up and the form is still on top.
    EXPECT_FALSE(ui.hud() && ui.hud()->isShowing());
    EXPECT_EQ(top(), form);

    peer.queueReply("ENROLLSPLENDOR", PeerReply::json(ok()));
    peer.queueReply("GETENROLLLIST", PeerReply::json(entriesPage("true", "", {entry("E9", 0)})));
    ui.tap(form->submitButton);
    ASSERT_TRUE(replied("ENROLLSPLENDOR", ZorvoAPIClient::kParentInfo, 2));
    const auto upload = peer.requests().back();
    // The picture travels as the only file, under the field name headPhoto.
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].name, "headPhoto");
    EXPECT_EQ(ui.hudText(), "提交成功");
    // After the success message, the form gives way to an entries screen with type 0, not the 1
    // that openEntries sets.
    ui.advance(0.75);
    ui.settle();
    auto entries = std::dynamic_pointer_cast<CheckEnrollViewController>(top());
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->type, 0);
}

// A vote count no entry can have shows no number ("票数："; what the model
// reads of a text that is no number is shown as read).
TEST_F(ActivityScreensTest, AbsurdVoteCountsShowNoNumber) {
    int blank = 0;
    // Each absurd value opens its own entries screen, with lists advancing by one each time.
    for (const Json& absurd : testsupport::absurdNumbers()) {
        SCOPED_TRACE(absurd.dump());
        Json row = entry("E1", 0);
        row["counts"] = absurd;
        auto screen = openEntries(entriesPage("true", "", {row}));
        ui.settle();
        auto cell = std::dynamic_pointer_cast<CheckEnrollCell>(screen->myTableView->cellForRow({0, 0}));
        ASSERT_TRUE(cell);
        // No number at all, or one an entry can have (what the model read).
        const std::string shown = cell->piaoshuLabel->text.substr(std::string("票数：").size());
        // The vote count must be blank, or at most 10 digits with no sign.
        EXPECT_TRUE(shown.empty() || (shown.size() <= 10 && shown.find_first_not_of("0123456789") == std::string::npos))
            << cell->piaoshuLabel->text;
        blank += shown.empty();
    }
    EXPECT_GE(blank, 5);  // the 64-bit extremes and the negative counts among them
}

}  // namespace

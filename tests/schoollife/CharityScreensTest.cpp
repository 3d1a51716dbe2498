// The charity station against the application-server peer: the list and its
// counts, a student's detail, the pairing application with its packet
// escaped twice, the pairing records and the help diary with its composer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ZorvoAPIClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "platform/ui/Inspector.h"
#include "schoollife/AddNewRecordController.h"
#include "schoollife/ApplyViewController.h"
#include "schoollife/LoveRecordController.h"
#include "schoollife/PairRecordController.h"
#include "schoollife/SupportLoveDetailController.h"
#include "schoollife/SupportOfLoveController.h"
#include "support/AbsurdNumbers.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

// Builds one list row as the server sends it. Only the code, name and pairing state vary, and the
// picture path comes from the code, so "LA01" gives "upload/love/LA01.jpg".
Json student(const std::string& code, const std::string& name, const std::string& state) {
    return {{"assistCode", code}, {"studentName", name},   {"birthday", "2008-04"},
            {"nation", "汉族"},   {"pairingState", state}, {"assistImg", "upload/love/" + code + ".jpg"}};
}

// Puts the rows under "loveAssists" and copies each count key beside them at the top level before
// wrapping the result with ok. With the default empty object, no count key is sent, which is how a
// reply that lacks the counts is built.
Json studentsPage(std::vector<Json> rows, Json counts = Json::object()) {
    Json result = {{"loveAssists", rows}};
    for (auto& [k, v] : counts.items()) result[k] = v;
    return ok(result);
}

// Starts from a complete detail whose familyConditions HTML holds a script, a script split around
// a nested one, an onerror attribute and a javascript link with a leading space. Each key in
// fields then replaces or adds to these defaults.
Json detailReply(Json fields) {
    Json r = {{"studentName", "王小花"},
              {"sex", "G"},
              {"nation", "汉族"},
              {"birthday", "2008-04"},
              {"pairingState", "N"},
              {"isShow", "N"},
              {"familyConditions",
               "<p>家境困难</p><script>alert(1)</script><a href='http://x/'>链接</a>"
               "<scr<script>x</script>ipt>alert(2)</script><img src=a.png onerror=alert(3)>"
               "<a href=' javascript:alert(4)'>点</a>"},
              {"schoolAdvice", "希望资助"}};
    // The overrides come after the defaults, so {{"pairingState","Y"}} replaces "N". Wrapping with
    // ok last makes every reply built here a success reply.
    for (auto& [k, v] : fields.items()) r[k] = v;
    return ok(r);
}

class CharityScreensTest : public testsupport::SignedInTest {
protected:
    // Tallies detail replies across openDetail calls in one test, because the peer's count keeps
    // growing when a test opens several details.
    std::size_t details = 0;  // detail requests so far
    // Shows a fresh station and lets half a second pass for its first load before expecting one
    // FINDLOVEASSISTS reply. A test that needs particular rows queues them before calling.
    std::shared_ptr<SupportOfLoveController> openList() {
        auto list = std::make_shared<SupportOfLoveController>();
        showInStack(list);
        ui.advance(0.5);
        EXPECT_TRUE(replied("FINDLOVEASSISTS", "FINDLOVEASSISTS"));
        return list;
    }
    // Queues the detail reply before the screen appears, so its first request meets that reply.
    // The screen is seeded with row LA01 carrying listState, which lets a test make the list row
    // and the detail reply disagree.
    std::shared_ptr<SupportLoveDetailController> openDetail(const std::string& listState, Json reply) {
        peer.queueReply("FINDLOVEASSISTDETAIL", PeerReply::json(reply));
        auto detail = std::make_shared<SupportLoveDetailController>();
        detail->setLove(LoveAssist::loveAssistWithDict(student("LA01", "王小花", listState)));
        showInStack(detail);
        // Pre-incrementing makes each call wait for one more detail reply than the call before, so
        // each openDetail in a loop checks its own request.
        EXPECT_TRUE(replied("FINDLOVEASSISTDETAIL", "FINDLOVEASSISTDETAIL", ++details));
        ui.settle();
        return detail;
    }
};

TEST_F(CharityScreensTest, TheListShowsTheStudentsAndTheCountsOfTheLastReplyWithZeroForAMissingCount) {
    peer.queueReply("FINDLOVEASSISTS",
                    PeerReply::json(studentsPage({student("LA01", "王小花", "N"), student("LA02", "张小军", "Y"),
                                                  student("LA03", "刘小梅", "X")},
                                                 {{"countY", "1"}, {"countN", "2"}})));
    auto list = openList();
    // The first page is always asked for as pageNumber "1", with the signed-in parent's code P1.
    EXPECT_EQ(packets("FINDLOVEASSISTS").at(0),
              R"({"requestType":"FINDLOVEASSISTS","pageNumber":"1","parentCode":"P1"})");
    // countY "1" and countN "2" from the reply land in the header as one paired and two unpaired.
    EXPECT_TRUE(ui.sees("已结对：1人    未结对：2人"));
    EXPECT_TRUE(ui.sees("学生姓名：王小花"));
    EXPECT_TRUE(ui.sees("民       族：汉族"));
    auto cell = std::dynamic_pointer_cast<SupportLoveCell>(list->myTableView->cellForRow({0, 3}));
    // ASSERT ends the test when the row at index 3 is not a SupportLoveCell, so the image check
    // below never goes through a null cell.
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->natureImgView->image->name(), "爱的帮扶_I");

    // A refused pull: its message, the rows stay, and the counts it lacks read 0.
    peer.queueReply("FINDLOVEASSISTS", PeerReply::json(refused("系统繁忙")));
    // This is the second request. The refused reply carries no count keys, so both counts fall
    // back to 0 while the rows from the first reply stay.
    ui.pullToRefresh(*list->myTableView);
    ASSERT_TRUE(replied("FINDLOVEASSISTS", "FINDLOVEASSISTS", 2));
    EXPECT_EQ(ui.hudText(), "系统繁忙");
    EXPECT_TRUE(ui.sees("已结对：0人    未结对：0人"));
    EXPECT_TRUE(ui.sees("学生姓名：王小花"));

    // A network failure: the text, nothing else changes.
    peer.queueReply("FINDLOVEASSISTS", PeerReply::close());
    // The previous message holds the screen while it shows, so the test settles before pulling
    // again.
    ui.settle();
    ui.pullToRefresh(*list->myTableView);
    ASSERT_TRUE(replied("FINDLOVEASSISTS", "FINDLOVEASSISTS", 3));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    // Three rows are still loaded, so the failed pull dropped nothing.
    EXPECT_EQ(list->list->count(), 3u);

    // The records, then back: the list loads page 1 again.
    peer.queueReply("FINDOWNLOVEASSISTS", PeerReply::json(studentsPage({student("LA02", "张小军", "Y")})));
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ui.settle();
    auto records = std::dynamic_pointer_cast<PairRecordController>(top());
    ASSERT_TRUE(records);
    ASSERT_TRUE(replied("FINDOWNLOVEASSISTS", "FINDOWNLOVEASSISTS"));
    // The records ask by proposerCode with proposerType "P" for the signed-in parent, whose code
    // also goes in parentCode.
    EXPECT_EQ(
        packets("FINDOWNLOVEASSISTS").at(0),
        R"({"requestType":"FINDOWNLOVEASSISTS","proposerCode":"P1","proposerType":"P","pageNumber":"1","parentCode":"P1"})");
    EXPECT_TRUE(ui.sees("学生姓名：张小军"));
    // Going back makes the station load page 1 again. The one row in this reply replaces the
    // three, so the count drops from 3 to 1.
    peer.queueReply("FINDLOVEASSISTS", PeerReply::json(studentsPage({student("LA01", "王小花", "I")})));
    ASSERT_TRUE(ui.tapLeftBarButton(*nav));
    ui.settle();
    EXPECT_EQ(top(), list);
    ASSERT_TRUE(replied("FINDLOVEASSISTS", "FINDLOVEASSISTS", 4));
    EXPECT_EQ(list->list->count(), 1u);
}

TEST_F(CharityScreensTest, TheApplyButtonFollowsTheDetailReplyNotTheListRow) {
    // Pairs the state in the list row with the state in the detail reply, together with the button
    // title expected and whether the button takes taps.
    struct Case {
        const char* listState;
        const char* replyState;
        const char* title;
        bool reacts;
    };
    for (const Case& c :
         {Case{"N", "Y", "已结对", false}, Case{"N", "I", "申请中", false}, Case{"Y", "N", "申请结对", true}}) {
        SCOPED_TRACE(c.replyState);
        auto detail = openDetail(c.listState, detailReply({{"pairingState", c.replyState}}));
        ASSERT_TRUE(detail->applyButton);
        EXPECT_EQ(detail->applyButton->currentTitle(), c.title);
        EXPECT_EQ(detail->applyButton->userInteractionEnabled, c.reacts);
    }
    // Only the first detail packet is checked. It carries assistCode LA01 from the seeded row and
    // the parent's code as both proposerCode and parentCode.
    EXPECT_EQ(packets("FINDLOVEASSISTDETAIL").at(0),
              R"({"requestType":"FINDLOVEASSISTDETAIL","assistCode":"LA01","proposerCode":"P1","parentCode":"P1"})");
}

TEST_F(CharityScreensTest, TheDetailShowsItsPartsOnceWithoutScriptsOrLinks) {
    // isShow "Y" with a proposerName is expected to show that name as a label. The single
    // familyMember entry shows its relation.
    auto detail = openDetail(
        "N", detailReply({{"isShow", "Y"},
                          {"proposerName", "李建国"},
                          {"familyMember", {{{"relation", "母亲"}, {"name", "王秀英"}, {"vocation", "务农"}}}}}));
    EXPECT_TRUE(ui.sees("李建国："));
    EXPECT_TRUE(ui.sees("母亲："));
    EXPECT_TRUE(ui.sees("性      别："));
    // The sex code "G" is shown as the female text.
    EXPECT_TRUE(ui.sees("女"));
    ASSERT_TRUE(nav->navigationBar()->rightItem());
    // Each marker is searched in the page as loaded. This covers the split script and the space
    // before javascript in the default familyConditions.
    const std::string html = detail->contentWebView->pageHTML();
    for (const char* unsafe : {"<script", "onerror", "javascript"})
        EXPECT_EQ(html.find(unsafe), std::string::npos) << unsafe << " in " << html;
    // The plain text of the first paragraph must survive the removal of markup.
    EXPECT_NE(html.find("家境困难"), std::string::npos);
    // A link of the server's HTML leads nowhere.
    detail->contentWebView->simulateLinkTap("http://x/");
    ui.settle();
    // An empty current URL after the tap shows that the link loaded nothing, and the page's text
    // is still there.
    EXPECT_EQ(detail->contentWebView->currentURL(), "");
    EXPECT_NE(detail->contentWebView->pageHTML().find("家境困难"), std::string::npos);
    // Another finished load moves the lower part; it is not built again.
    const auto before = detail->scrollView->subviews().size();
    detail->webViewDidFinishLoad(*detail->contentWebView);
    detail->webViewDidFinishLoad(*detail->contentWebView);
    EXPECT_EQ(detail->scrollView->subviews().size(), before);
    EXPECT_EQ(ui.findAllText("学校建议：").size(), 1u);
}

TEST_F(CharityScreensTest, ADetailWithoutAResultOrWithMembersThatAreNoListShowsAnEmptyPage) {
    // Three replies are tried: a success with no result, members sent as a comma-separated string,
    // and members sent as an array of a number, a string and null. Each expects the section
    // headings but no vocation row.
    for (const Json& reply :
         {ok(), detailReply({{"familyMembers", "父亲,母亲"}}), detailReply({{"familyMembers", {1, "x", nullptr}}})}) {
        auto detail = openDetail("N", reply);
        EXPECT_TRUE(ui.sees("家庭成员信息："));
        EXPECT_TRUE(ui.sees("学校建议："));
        EXPECT_FALSE(ui.sees("职业："));
    }
    // The page without a result offers nothing to apply for.
    auto empty = openDetail("N", ok());
    EXPECT_EQ(empty->applyButton->currentTitle(), "");
    EXPECT_FALSE(empty->applyButton->userInteractionEnabled);
}

class ApplyFormTest : public CharityScreensTest {
protected:
    // Gives the parent an address for the form's address field and shows the station with its list
    // reply set. It then pushes the form without animation, so the station sits directly beneath
    // it.
    void SetUp() override {
        CharityScreensTest::SetUp();
        parent->address = "阳光路 8 号";
        list = std::make_shared<SupportOfLoveController>();
        peer.setReply("FINDLOVEASSISTS", PeerReply::json(studentsPage({student("LA01", "王小花", "N")})));
        showInStack(list);
        form = std::make_shared<ApplyViewController>();
        form->setLove(LoveAssist::loveAssistWithDict(student("LA01", "王小花", "N")));
        nav->pushViewController(form, false);
        ui.settle();
    }
    // The one request whose packet the peer could not read as JSON.
    std::string escapedPacket() const {
        for (const auto& r : peer.requests())
            if (r.path.find("inface") != std::string::npos && !r.json) return r.packet;
        return "";
    }
    std::shared_ptr<SupportOfLoveController> list;
    std::shared_ptr<ApplyViewController> form;
};

TEST_F(ApplyFormTest, TheFieldStillBeingEditedIsSentAndThePacketIsEscapedTwice) {
    // The name and phone come prefilled from the signed-in parent.
    EXPECT_EQ(form->nameField->text, "李建国");
    EXPECT_EQ(form->telField->text, "13800000000");
    ui.typeInto(*form->familyConditionTextView, "三口之家");
    ui.typeInto(*form->incomeField, "5000");  // still being edited when the button is pressed
    EXPECT_TRUE(form->incomeField->isFirstResponder());
    // The handler answers the application with success. The records reply is queued for the screen
    // that the success opens.
    peer.setHandler("", [](const testsupport::PeerRequest&) { return PeerReply::json(ok()); });
    peer.queueReply("FINDOWNLOVEASSISTS", PeerReply::json(studentsPage({student("LA01", "王小花", "I")})));
    ui.tap(form->applyButton);
    ASSERT_TRUE(replied("", "APPLYLOVEASSIST"));
    // The form field carries the JSON text percent-escaped once (the form
    // encoding escapes that again on the wire).
    EXPECT_EQ(
        escapedPacket(),
        "%7B%22requestType%22:%22APPLYLOVEASSIST%22,%22assistCode%22:%22LA01%22,%22proposerCode%22:%22P1%22,"
        "%22proposerType%22:%22P%22,%22proposerName%22:%22%E6%9D%8E%E5%BB%BA%E5%9B%BD%22,"
        "%22proposerPhone%22:%2213800000000%22,%22proposerAdress%22:%22%E9%98%B3%E5%85%89%E8%B7%AF%208%20%E5%8F%B7%22,"
        "%22proposerCondition%22:%22%E4%B8%89%E5%8F%A3%E4%B9%8B%E5%AE%B6%22,%22proposerIncome%22:%225000%22,"
        "%22parentCode%22:%22P1%22%7D");
    // Decoding once and parsing gives back the JSON, and proposerIncome holds the text typed into
    // the field that was still being edited.
    auto json = parseJson(percentDecode(escapedPacket()).value_or(""));
    ASSERT_TRUE(json);
    EXPECT_EQ(jString(*json, "proposerIncome"), "5000");
    EXPECT_EQ(ui.hudText(), "申请成功");
    // After the success message, 1.1 seconds pass and the form gives way to the pairing records.
    ui.advance(1.1);
    ui.settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<PairRecordController>(top()));
    // Back from the records lands on the station, which loads again.
    ASSERT_TRUE(ui.tapLeftBarButton(*nav));
    ui.settle();
    EXPECT_EQ(top(), list);
}

TEST_F(ApplyFormTest, ARefusedOrFailedApplicationKeepsTheFormAndAMissingValueSendsNothing) {
    // With the condition and income left empty, the tap only shows the fill-in message and sends
    // nothing.
    ui.tap(form->applyButton);
    EXPECT_EQ(ui.hudText(), "请将信息填写完整");
    EXPECT_EQ(escapedPacket(), "");
    ui.settle();  // the message holds the screen while it shows
    ui.typeInto(*form->familyConditionTextView, "三口之家");
    ui.typeInto(*form->incomeField, "5000");
    peer.setHandler("", [](const testsupport::PeerRequest&) { return PeerReply::json(refused("该学生已结对")); });
    ui.tap(form->applyButton);
    ASSERT_TRUE(replied("", "APPLYLOVEASSIST"));
    EXPECT_EQ(ui.hudText(), "该学生已结对");
    // Two seconds pass, so any delayed move would already have happened. The form must still be on
    // top.
    ui.advance(2);
    ui.settle();
    EXPECT_EQ(top(), form);  // no success path for a refusal
    // A dropped connection shows the network-failure text and leaves the typed income in its
    // field.
    peer.setHandler("", [](const testsupport::PeerRequest&) { return PeerReply::close(); });
    ui.tap(form->applyButton);
    ASSERT_TRUE(replied("", "APPLYLOVEASSIST", 2));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    ui.settle();
    EXPECT_EQ(top(), form);
    EXPECT_EQ(form->incomeField->text, "5000");
}

TEST_F(ApplyFormTest, AnIncomeThatIsNoAmountIsRefusedWithTheFormsExample) {
    // Each income is paired with whether it counts as an amount. Bare digits, digits wrapped in
    // unit words, one decimal with digits after it and surrounding spaces pass. A minus sign, two
    // points, a trailing point, a unit alone and digits followed by a different phrase fail.
    const std::vector<std::pair<const char*, bool>> incomes = {
        {"abc-1", false},      {"-1", false},       {"5000块左右", false},  {"1.2.3", false},
        {"5.", false},         {"元", false},       {"5000", true},         {"每月5000元", true},
        {"每年3.5万元", true}, {" 4800.50 ", true}, {"每月 5000 元", true},
    };
    // Every accepted income draws a refusal, so the form stays and each case starts from the same
    // screen.
    peer.setHandler("", [](const testsupport::PeerRequest&) { return PeerReply::json(refused("该学生已结对")); });
    ui.typeInto(*form->familyConditionTextView, "三口之家");
    std::size_t sent = 0;
    for (const auto& [income, amount] : incomes) {
        // Clearing first leaves only this case's text in the field, because typeInto adds to what
        // is there.
        form->incomeField->text.clear();
        ui.typeInto(*form->incomeField, income);
        ui.tap(form->applyButton);
        if (amount) {
            // sent counts only the accepted incomes, so the nth accepted case waits for the nth
            // application reply.
            ASSERT_TRUE(replied("", "APPLYLOVEASSIST", ++sent)) << income;
            EXPECT_EQ(ui.hudText(), "该学生已结对") << income;
        } else {
            EXPECT_EQ(ui.hudText(), "家庭收入请填写金额，如：每月5000元") << income;
        }
        // Time passes after each tap so the message goes away before the next case taps again.
        ui.advance(2);
        ui.settle();
    }
    std::size_t applications = 0;
    // Counts the escaped application packets the peer saw. Matching sent shows that no refused
    // income reached the wire.
    for (const auto& r : peer.requests()) applications += r.path.find("inface") != std::string::npos && !r.json;
    EXPECT_EQ(applications, sent);  // only the amounts went out
}

TEST_F(CharityScreensTest, TheDiaryListsPostsAndTheComposerUploadsTextAndPictures) {
    Json posts = Json::array();
    posts.push_back({{"trackCode", "T1"},
                     {"trackNote", "送去冬衣"},
                     {"showImgs", "a.jpg,b.jpg,c.jpg,d.jpg,e.jpg,f.jpg"},
                     {"createTime", "2026-12-09 09:30:00"}});
    peer.queueReply("FINDLOVETRACKS", PeerReply::json(ok({{"loveTracks", posts}})));
    auto diary = std::make_shared<LoveRecordController>();
    diary->setLove(LoveAssist::loveAssistWithDict(student("LA02", "张小军", "Y")));
    showInStack(diary);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDLOVETRACKS", "FINDLOVETRACKS"));
    // The diary asks by the student's assistCode LA02, with the parent as proposer of type "P".
    EXPECT_EQ(
        packets("FINDLOVETRACKS").at(0),
        R"({"requestType":"FINDLOVETRACKS","assistCode":"LA02","proposerCode":"P1","proposerType":"P","pageNumber":"1","parentCode":"P1"})");
    // The header joins the name and the nation in full-width parentheses.
    EXPECT_TRUE(ui.sees("张小军（汉族）"));
    EXPECT_TRUE(ui.sees("送去冬衣"));
    // The creation time shows relative to the test's current time, as a number of days ago.
    EXPECT_TRUE(ui.sees("3天前"));
    auto cell = std::dynamic_pointer_cast<LoveRecordCell>(diary->myTableView->cellForRow({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->viewWithTag(LoveRecordCell::kStripTag)->subviews().size(), 4u);
    // Tapping the picture at index 2 opens the viewer on all six images, positioned at index 2.
    cell->onClickImage(2);
    ui.settle();
    ASSERT_TRUE(diary->picutreController);
    EXPECT_EQ(diary->images.size(), 6u);
    EXPECT_EQ(diary->picutreController->currentIndex(), 2);
    diary->dismissPhotos();
    ui.settle();

    // The composer: no picture, then no text, then a refused and a good upload.
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ui.settle();
    auto composer = std::dynamic_pointer_cast<AddNewRecordController>(top());
    ASSERT_TRUE(composer);
    ui.tap(composer->publishButton);
    EXPECT_EQ(ui.hudText(), "请至少上传一张图片");
    // Adds an 8×8 RGB image straight to the picker. It takes 192 bytes (8·8·3), each set to 50.
    composer->newImage->images.push_back(Image::fromRgb(8, 8, std::vector<std::uint8_t>(192, 50)));
    ui.settle();
    ui.tap(composer->publishButton);
    EXPECT_EQ(ui.hudText(), "内容不能为空");
    ui.settle();  // the message holds the screen while it shows
    // The first tap takes the prompt away; a second tap keeps what was typed.
    ui.tap(composer->myTextView);
    EXPECT_EQ(composer->myTextView->text, "");
    ui.typeInto(*composer->myTextView, "一起读书");
    composer->myTextView->resignFirstResponder();
    ui.tap(composer->myTextView);
    EXPECT_EQ(composer->myTextView->text, "一起读书");
    // This reply carries its own RETURN_CODE instead of ok's. Its RETURN_MSG shows and the
    // composer stays on top.
    peer.queueReply("ADDLOVETRACK", PeerReply::json({{"RETURN_CODE", "00"}, {"RETURN_MSG", "图片太大"}}));
    ui.tap(composer->publishButton);
    // The upload is awaited under the image format instead of the JSON request type.
    ASSERT_TRUE(replied("ADDLOVETRACK", ZorvoAPIClient::kImageFormat));
    EXPECT_EQ(ui.hudText(), "图片太大");
    EXPECT_EQ(top(), composer);
    peer.queueReply("ADDLOVETRACK", PeerReply::json(ok()));
    peer.queueReply("FINDLOVETRACKS", PeerReply::json(ok({{"loveTracks", posts}})));
    ui.settle();
    ui.tap(composer->publishButton);
    ASSERT_TRUE(replied("ADDLOVETRACK", ZorvoAPIClient::kImageFormat, 2));
    // The second packet holds the typed note and no picture data. The picture goes as the single
    // file part photoContent_0.
    EXPECT_EQ(
        packets("ADDLOVETRACK").at(1),
        R"({"requestType":"ADDLOVETRACK","assistCode":"LA02","proposerCode":"P1","proposerType":"P","trackNote":"一起读书"})");
    const auto upload = peer.requests().back();
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].name, "photoContent_0");
    ui.settle();
    // After the good upload the composer closes back to the diary, which loads its posts again.
    EXPECT_EQ(top(), diary);
    ASSERT_TRUE(replied("FINDLOVETRACKS", "FINDLOVETRACKS", 2));
}

// A pairing count no school has shows 0, as a missing one does.
TEST_F(CharityScreensTest, AbsurdPairingCountsShowZero) {
    auto list = openList();
    std::size_t n = packets("FINDLOVEASSISTS").size();
    // Each absurd value goes in countY while countN stays "2", so the header must read 0 paired
    // and 2 unpaired every time.
    for (const Json& absurd : testsupport::absurdNumbers()) {
        SCOPED_TRACE(absurd.dump());
        peer.queueReply("FINDLOVEASSISTS", PeerReply::json(studentsPage({student("LA01", "王小花", "N")},
                                                                        {{"countY", absurd}, {"countN", "2"}})));
        // Settling before each pull lets the previous reply and its message finish.
        ui.settle();
        ui.pullToRefresh(*list->myTableView);
        ASSERT_TRUE(replied("FINDLOVEASSISTS", "FINDLOVEASSISTS", ++n));
        ui.settle();
        EXPECT_TRUE(ui.sees("已结对：0人    未结对：2人"));
    }
}

}  // namespace

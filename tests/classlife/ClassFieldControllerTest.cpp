// The class circle against the application-server peer: the pages, praise,
// comments, deleting, the pictures and the composer, with the exact request
// texts, what a user sees after each reply and the failures.
#include "classlife/ClassFieldController.h"

#include <gtest/gtest.h>

#include "classlife/AddNewStatusController.h"
#include "classlife/UserInfoFieldController.h"
#include "common/Destinations.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "platform/UserDefaults.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Inspector.h"
#include "support/AbsurdNumbers.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

Json post(const std::string& code, const std::string& author, const std::string& content, int pictures = 0,
          const std::string& comments = "") {
    std::string images;
    for (int i = 0; i < pictures; ++i) images += (i ? "," : "") + ("upload/" + code + "-" + std::to_string(i) + ".jpg");
    return {{"classPostCode", code},
            {"authorCode", author},
            {"authorType", "P"},
            {"authorName", author == "P1" ? "李建国" : "王芳"},
            {"content", content},
            {"createTime", "2026-12-12 09:00:00"},
            {"zan", 2},
            {"showImages", images},
            {"postComment", comments}};
}

PeerReply page(std::vector<Json> posts) {
    return PeerReply::json(ok({{"pageSize", 10}, {"classPost", posts}}));
}

std::vector<Json> posts(int n, const std::string& prefix) {
    std::vector<Json> out;
    for (int i = 0; i < n; ++i) out.push_back(post(prefix + std::to_string(i), i % 2 ? "P1" : "T1", "动态" + prefix));
    return out;
}

class ClassFieldControllerTest : public classlifetest::ClassLifeTest {
protected:
    void open() {
        screen = std::make_shared<ClassFieldController>();
        screen->student = child;
        screen->classCode = "C1";
        screen->parent = parent;
        show(screen);
    }
    // The first page goes out 0.5 s after the screen is built.
    void firstPage() {
        ui.advance(0.5);
        ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST"));
    }
    // The cell showing post `postIndex` now (scrolled into view first).
    std::shared_ptr<ClassFieldCell> cellOf(int postIndex) {
        auto& table = *screen->myTableView;
        table.scrollToRow({0, postIndex + 1}, ScrollPosition::Top, false);
        ui.run();
        auto post = screen->list->at(static_cast<std::size_t>(postIndex));
        for (auto& c : table.visibleCells())
            if (auto cell = std::dynamic_pointer_cast<ClassFieldCell>(c); cell && cell->classField == post) return cell;
        ADD_FAILURE() << "no cell shows post " << postIndex;
        return nullptr;
    }
    // What a finger does: opens the post's action panel, then taps its button.
    void tapInPanel(int postIndex, bool praise) {
        ui.tap(cellOf(postIndex)->functionBtn);
        auto cell = cellOf(postIndex);
        ui.tap(praise ? std::static_pointer_cast<View>(cell->zanBtn)
                      : std::static_pointer_cast<View>(cell->commentBtn));
    }
    std::string alertMessage() {
        auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
        return alert ? alert->message : std::string("(no alert)");
    }
    std::shared_ptr<ClassFieldController> screen;
};

TEST_F(ClassFieldControllerTest, TheFeedLoadsPageOneAsTextThenNumbersAndSavesItsTime) {
    peer.queueReply("FINDCLASSPOST", page(posts(10, "A")));
    peer.queueReply("FINDCLASSPOST", page(posts(3, "B")));
    open();
    EXPECT_EQ(nav->navigationBar()->title(), "班级圈");
    EXPECT_EQ(peer.requestCount(), 0u);
    firstPage();
    EXPECT_EQ(
        packets("FINDCLASSPOST").at(0),
        R"({"requestType":"FINDCLASSPOST","classCode":"C1","parentCode":"P1","lastTime":"1970-01-01 00:00:00","pageNumber":"1"})");
    EXPECT_EQ(screen->list->count(), 10u);
    EXPECT_EQ(UserDefaults::standard().stringForKey("ClassFieldRefeshLastTime_C1"), "2026-12-12 09:30:00");
    EXPECT_EQ(screen->topImageView->imageURL, peer.baseURL() + "c.jpg");
    // Only the parent's own posts offer "删除".
    EXPECT_TRUE(cellOf(0)->deleteBtn->hidden);
    EXPECT_FALSE(cellOf(1)->deleteBtn->hidden);
    EXPECT_EQ(cellOf(1)->nameLabel->text, "李建国");
    EXPECT_EQ(cellOf(1)->createTimeLabel->text, "30分钟前");
    // A reader meets the own post's "删除" once, in its row and as its button.
    const std::string described = Inspector().describeScreen().render();
    EXPECT_NE(described.find("row: 李建国 | 30分钟前 | 动态A | 删除\n"), std::string::npos) << described;
    EXPECT_EQ(described.find("删除 | 删除"), std::string::npos) << described;
    EXPECT_NE(described.find("<删除>"), std::string::npos) << described;

    ui.pullUp(*screen->myTableView);
    ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST", 2));
    EXPECT_EQ(
        packets("FINDCLASSPOST").at(1),
        R"({"requestType":"FINDCLASSPOST","classCode":"C1","parentCode":"P1","lastTime":"1970-01-01 00:00:00","pageNumber":2})");
    ui.advance(0.2);
    EXPECT_EQ(screen->myTableView->numberOfRows(0), 14);
    EXPECT_EQ(screen->list->pageNumber(), 3);
}

TEST_F(ClassFieldControllerTest, ARefusedFirstPageShowsTheEmptyTextAndAPublishLoadsAgain) {
    peer.queueReply("FINDCLASSPOST", PeerReply::json(refused("班级不存在")));
    peer.queueReply("FINDCLASSPOST", PeerReply::close());
    peer.queueReply("FINDCLASSPOST", page(posts(2, "A")));
    screen = std::make_shared<ClassFieldController>();
    screen->classCode = "C1";
    show(screen);  // opened from a notification: no child
    firstPage();
    EXPECT_EQ(ui.hudText(), "班级不存在");
    ui.advance(0.5);
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_TRUE(ui.sees(ClassFieldController::kEmptyText));
    EXPECT_EQ(ui.findTag(100008)->frame(), Rect(0, 150, 320, 30));
    EXPECT_FALSE(screen->myTableView->hidden);
    EXPECT_TRUE(screen->myTableView->scrollEnabled);
    EXPECT_EQ(screen->topImageView->image->name(), "班级圈1.jpg");

    // A pull still asks again; a network failure keeps the list and says so.
    screen->myTableView->setContentOffset({0, 0});
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST", 2));
    EXPECT_EQ(ui.hudText(), "网络连接失败");

    NotificationCenter::defaultCenter().post(ClassFieldController::kNewPostNotification);
    ui.run();
    EXPECT_FALSE(ui.sees(ClassFieldController::kEmptyText));
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST", 3));
    EXPECT_EQ(screen->list->count(), 2u);
}

TEST_F(ClassFieldControllerTest, PraiseCountsOnThePostItWasSentForEvenAfterARefresh) {
    peer.queueReply("FINDCLASSPOST", page({post("X", "T1", "一"), post("Y", "T1", "二")}));
    peer.queueReply("FINDCLASSPOST", page({post("Y", "T1", "二"), post("X", "T1", "一")}));
    open();
    firstPage();
    peer.queueReply("ADDPRAISE", PeerReply::json(ok()).held());
    tapInPanel(0, true);
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_EQ(
        packets("ADDPRAISE").at(0),
        R"({"requestType":"ADDPRAISE","classPostCode":"X","praiseType":"P","praiserCode":"P1","parentCode":"P1"})");
    EXPECT_EQ(cellOf(0)->functionView->alpha, 0);

    // The list is loaded again while the praise is on its way: row 0 now shows Y.
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST", 2));
    peer.release();
    ASSERT_TRUE(replied("ADDPRAISE", "ADDPRAISE"));
    // The count rises on X as the fresh list holds it (found by its code).
    EXPECT_EQ(screen->list->at(0)->classPostCode, "Y");
    EXPECT_EQ(cellOf(0)->zanBtn->titleForState(StateNormal), "2");
    ASSERT_EQ(screen->list->at(1)->classPostCode, "X");
    EXPECT_EQ(screen->list->at(1)->zan, 3);
    EXPECT_EQ(cellOf(1)->zanBtn->titleForState(StateNormal), "3");

    // The parent opens the panel again while a praise is on its way: the
    // answer shows the new count there and leaves the panel open.
    peer.queueReply("ADDPRAISE", PeerReply::json(ok()).held());
    tapInPanel(1, true);
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.tap(cellOf(1)->functionBtn);
    ui.advance(0.6);
    ASSERT_EQ(cellOf(1)->functionView->alpha, 1);
    EXPECT_EQ(cellOf(1)->zanBtn->titleForState(StateNormal), "3");
    peer.release();
    ASSERT_TRUE(replied("ADDPRAISE", "ADDPRAISE", 2));
    EXPECT_EQ(cellOf(1)->functionView->alpha, 1) << "the panel stays open";
    EXPECT_EQ(cellOf(1)->zanBtn->titleForState(StateNormal), "4");
    ui.tap(cellOf(1)->functionBtn);
    ui.advance(0.6);

    peer.queueReply("ADDPRAISE", PeerReply::json(refused("操作太频繁")));
    tapInPanel(0, true);
    ASSERT_TRUE(replied("ADDPRAISE", "ADDPRAISE", 3));
    EXPECT_EQ(ui.hudText(), "操作太频繁");
    EXPECT_EQ(screen->list->at(0)->zan, 2);
}

TEST_F(ClassFieldControllerTest, ACommentIsTrimmedSentAndShownFirstUnderTheParentsNameOrAnonymous) {
    peer.queueReply("FINDCLASSPOST", page({post("X", "T1", "一", 0, "T1-+-王芳-+--+-欢迎-+--+-N")}));
    open();
    firstPage();
    tapInPanel(0, false);
    auto bar = HcCustomKeyboard::customKeyboard();
    bar->isAnonymous = false;
    EXPECT_TRUE(bar->isTop);
    ui.typeInto(*bar->mTextView, " \t ");
    ui.tap("发送");
    EXPECT_EQ(ui.hudText(), "请输入评论内容");
    EXPECT_TRUE(packets("POSTCOMMENT").empty());
    ui.settle();  // the message holds the screen while it shows

    peer.setReply("POSTCOMMENT", PeerReply::json(ok()));
    tapInPanel(0, false);
    ui.typeInto(*bar->mTextView, "  谢谢老师 ");
    ui.tap("发送");
    ASSERT_TRUE(replied("POSTCOMMENT", "POSTCOMMENT"));
    EXPECT_EQ(
        packets("POSTCOMMENT").at(0),
        R"({"requestType":"POSTCOMMENT","versionCode":"5","postCode":"X","postType":"C","authorCode":"P1","authorType":"P","content":"谢谢老师","isanon":"N","parentCode":"P1"})");
    ASSERT_EQ(screen->list->at(0)->contents.size(), 2u);
    EXPECT_EQ(screen->list->at(0)->contents[0]->text, "李建国：谢谢老师");

    // Anonymous: the toggle flips the bar and the screen; the comment reads "匿名".
    tapInPanel(0, false);
    ui.tap(bar->anonymousBtn);
    EXPECT_TRUE(screen->isAnonymous);
    EXPECT_EQ(bar->imgView->image->name(), "remember");
    ui.typeInto(*bar->mTextView, "\n");
    ui.tap("发送");
    ASSERT_TRUE(replied("POSTCOMMENT", "POSTCOMMENT", 2));
    EXPECT_NE(packets("POSTCOMMENT").at(1).find(R"("content":"\n","isanon":"Y")"), std::string::npos);
    EXPECT_EQ(screen->list->at(0)->contents[0]->text, "匿名：\n");

    // Judged on the message: "00" with another message adds nothing.
    peer.setReply("POSTCOMMENT", PeerReply::json(classlifetest::envelope("00", "评论已关闭")));
    tapInPanel(0, false);
    ui.typeInto(*bar->mTextView, "好");
    ui.tap("发送");
    ASSERT_TRUE(replied("POSTCOMMENT", "POSTCOMMENT", 3));
    EXPECT_EQ(ui.hudText(), "评论已关闭");
    EXPECT_EQ(screen->list->at(0)->contents.size(), 3u);
    bar->isAnonymous = false;
}

TEST_F(ClassFieldControllerTest, DeletingConfirmsThenRemovesThePostItWasAskedFor) {
    peer.queueReply("FINDCLASSPOST", page({post("X", "P1", "一"), post("Y", "P1", "二")}));
    open();
    firstPage();
    peer.queueReply("DELETECLASSPOST", PeerReply::json(refused("只能删除自己的动态")).held());
    peer.queueReply("DELETECLASSPOST", PeerReply::json(ok()));
    ui.tap(cellOf(1)->deleteBtn);
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(alertMessage(), "确认删除吗？");
    ui.pressAlertButton("取消");
    EXPECT_TRUE(packets("DELETECLASSPOST").empty());

    ui.tap(cellOf(1)->deleteBtn);
    ui.pressAlertButton("确定");
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.run();
    EXPECT_EQ(ui.hudText(), "正在删除...");
    peer.release();
    ASSERT_TRUE(replied("DELETECLASSPOST", "DELETECLASSPOST"));
    EXPECT_EQ(
        packets("DELETECLASSPOST").at(0),
        R"({"requestType":"DELETECLASSPOST","postCode":"Y","authorCode":"P1","authorType":"P","parentCode":"P1"})");
    EXPECT_EQ(ui.hudText(), "只能删除自己的动态");
    EXPECT_EQ(screen->list->count(), 2u);
    ui.settle();

    ui.tap(cellOf(1)->deleteBtn);
    ui.pressAlertButton("确定");
    ASSERT_TRUE(replied("DELETECLASSPOST", "DELETECLASSPOST", 2));
    EXPECT_EQ(ui.hudText(), "删除成功");
    ASSERT_EQ(screen->list->count(), 1u);
    EXPECT_EQ(screen->list->at(0)->classPostCode, "X");
    ui.advance(0.75);
    EXPECT_EQ(ui.hudText(), "");

    // A refresh replaces the rows while the deletion is on its way (no
    // finger pulls beneath its overlay: a new post reloads the list): the
    // post deleted leaves the fresh list too.
    peer.queueReply("FINDCLASSPOST", page({post("Z", "P1", "三"), post("X", "P1", "一")}));
    peer.queueReply("DELETECLASSPOST", PeerReply::json(ok()).held());
    ui.tap(cellOf(0)->deleteBtn);
    ui.pressAlertButton("确定");
    ASSERT_TRUE(peer.waitForHeld(1));
    NotificationCenter::defaultCenter().post(ClassFieldController::kNewPostNotification);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST", 2));
    ASSERT_EQ(screen->list->count(), 2u);
    peer.release();
    ASSERT_TRUE(replied("DELETECLASSPOST", "DELETECLASSPOST", 3));
    EXPECT_EQ(ui.hudText(), "删除成功");
    ASSERT_EQ(screen->list->count(), 1u);
    EXPECT_EQ(screen->list->at(0)->classPostCode, "Z");
    EXPECT_FALSE(ui.sees("一"));
    EXPECT_TRUE(ui.sees("三"));
}

TEST_F(ClassFieldControllerTest, PicturesOpenAtTheTappedOneAndALongPressSavesToTheAlbum) {
    Image::fromRgb(4, 4, std::vector<std::uint8_t>(48, 100));
    peer.servePage("/portalis/upload/X-1.jpg", Image::fromRgb(4, 4, std::vector<std::uint8_t>(48, 100))->jpegData(0.9),
                   "image/jpeg");
    peer.queueReply("FINDCLASSPOST", page({post("X", "T1", "一", 12)}));
    open();
    firstPage();
    auto cell = cellOf(0);
    auto block = cell->viewWithTag(ClassFieldCell::kPicturesTag);
    ASSERT_EQ(block->subviews().size(), 9u);  // more than nine: the first nine
    ui.tap(block->subviews()[1]);
    ui.settle();
    ASSERT_NE(screen->photoBrowser, nullptr);
    EXPECT_EQ(screen->presentedViewController(), screen->photoNavigation);
    EXPECT_EQ(screen->photoBrowser->count(), 12);
    EXPECT_EQ(screen->photoBrowser->currentIndex(), 1);
    auto photo = screen->photoBrowser->pageAt(1);
    EXPECT_EQ(photo->imageURL, peer.baseURL() + "upload/X-1.jpg");

    ui.longPress(photo);
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(ui.alert()->title, "是否保存图片");
    ui.pressAlertButton("保存");
    ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; }));
    EXPECT_EQ(alertMessage(), "图片成功保存到相册");
    EXPECT_EQ(PhotoAlbum::shared().savedImages().size(), 1u);
    ui.pressAlertButton("知道了");

    PhotoAlbum::shared().failNextSave("相册不可用");
    ui.longPress(photo);
    ui.pressAlertButton("保存");
    ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; }));
    EXPECT_EQ(alertMessage(), "相册不可用");
    ui.pressAlertButton("知道了");

    // A picture that could not be loaded (nothing is served at its address)
    // is not saved, and the user reads why in the app's language.
    ASSERT_TRUE(screen->photoBrowser->showPage(2));
    ui.run();
    ui.longPress(screen->photoBrowser->pageAt(2));
    ui.pressAlertButton("保存");
    ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; }));
    EXPECT_EQ(alertMessage(), "图片保存失败");
    EXPECT_EQ(PhotoAlbum::shared().savedImages().size(), 1u);
    ui.pressAlertButton("知道了");

    // Back, and the next opening starts at the picture then tapped.
    ui.tapLeftBarButton(*screen->photoNavigation);
    ui.settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(screen->photoBrowser, nullptr);
    ui.tap(cellOf(0)->viewWithTag(ClassFieldCell::kPicturesTag)->subviews()[4]);
    ui.settle();
    EXPECT_EQ(screen->photoBrowser->currentIndex(), 4);
}

TEST_F(ClassFieldControllerTest, TheComposerPostsThenUploadsAndNeverPostsTwice) {
    peer.queueReply("FINDCLASSPOST", page(posts(1, "A")));
    open();
    firstPage();
    ui.tapRightBarButton(*nav);
    ui.settle();
    auto composer = std::dynamic_pointer_cast<AddNewStatusController>(top());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(nav->navigationBar()->title(), "发表状态");

    // Nothing committed: refused on the spot.
    ui.tap(composer->publishButton);
    EXPECT_EQ(ui.hudText(), "内容不能为空");
    EXPECT_EQ(peer.requestCount(), 1u);
    ui.settle();  // the message holds the screen while it shows

    ui.typeInto(*composer->myTextView, "秋游照片");
    composer->newImage->images.push_back(Image::fromRgb(8, 8, std::vector<std::uint8_t>(192, 50)));
    composer->newImage->images.push_back(Image::fromRgb(8, 8, std::vector<std::uint8_t>(192, 90)));
    peer.setReply("PUBLISHCLASSPOST",
                  PeerReply::json(classlifetest::envelope("00", "操作成功", {{"postCode", "CP9"}})));
    peer.queueReply("ADDCLASSPOSTPIC", PeerReply::close());
    peer.queueReply("ADDCLASSPOSTPIC", PeerReply::json(ok()));
    peer.queueReply("FINDCLASSPOST", page(posts(2, "B")));
    ui.tap(composer->publishButton);
    ASSERT_TRUE(replied("ADDCLASSPOSTPIC", ZorvoAPIClient::kImageFormat));
    EXPECT_EQ(
        packets("PUBLISHCLASSPOST").at(0),
        R"({"requestType":"PUBLISHCLASSPOST","classCode":"C1","versionCode":"5","authorCode":"P1","authorType":"P","content":"秋游照片","parentCode":"P1"})");
    EXPECT_EQ(packets("ADDCLASSPOSTPIC").at(0),
              R"({"requestType":"ADDCLASSPOSTPIC","postCode":"CP9","versionCode":"5","parentCode":"P1"})");
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    EXPECT_EQ(top(), composer);
    ui.settle();  // the message holds the screen while it shows

    // Again: only the pictures go, for the same post.
    ui.tap(composer->publishButton);
    ASSERT_TRUE(replied("ADDCLASSPOSTPIC", ZorvoAPIClient::kImageFormat, 2));
    EXPECT_EQ(packets("PUBLISHCLASSPOST").size(), 1u);
    auto uploads = peer.requests();
    ASSERT_EQ(uploads.back().files.size(), 2u);
    EXPECT_EQ(uploads.back().files[1].name, "photoContent_1");
    ui.settle();
    EXPECT_EQ(top(), screen);
    // The feed heard of the new post and loads again.
    ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST", 2));
    EXPECT_EQ(screen->list->count(), 2u);
}

TEST_F(ClassFieldControllerTest, OneMembersPostsHaveTheirOwnRequestsAndNeverTakeOverTheFeeds) {
    peer.queueReply("FINDCLASSPOST", page({post("X", "T1", "一")}));
    open();
    firstPage();
    // The feed's praise is on its way when the member's screen opens over it.
    peer.queueReply("ADDPRAISE", PeerReply::json(ok()).held());
    tapInPanel(0, true);
    ASSERT_TRUE(peer.waitForHeld(1));

    peer.queueReply("FINDMYCLASSPOST", page({post("M", "T1", "二")}));
    auto member = std::make_shared<UserInfoFieldController>();
    member->memberCode = "T1";
    member->type = "T";
    member->parent = parent;
    nav->pushViewController(member, true);
    ui.settle();
    EXPECT_EQ(nav->navigationBar()->title(), "他的班级圈");
    EXPECT_EQ(nav->navigationBar()->rightItem(), nullptr);
    ASSERT_TRUE(replied("FINDMYCLASSPOST", "FINDMYCLASSPOST"));
    EXPECT_EQ(
        packets("FINDMYCLASSPOST").at(0),
        R"({"requestType":"FINDMYCLASSPOST","authorCode":"T1","authorType":"T","pageNumber":"1","parentCode":"P1"})");
    ASSERT_EQ(member->myTableView->numberOfRows(0), 1);  // no header row
    auto cell = std::dynamic_pointer_cast<ClassFieldCell>(member->myTableView->cellForRow({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->deleteBtn->hidden);

    peer.queueReply("ADDPRAISE", PeerReply::json(ok()));
    ui.tap(cell->functionBtn);
    ui.tap(std::dynamic_pointer_cast<ClassFieldCell>(member->myTableView->cellForRow({0, 0}))->zanBtn);
    // The key is busy: the member's praise waits for the feed's, and each
    // reply reaches the screen that asked.
    EXPECT_EQ(packets("ADDPRAISE").size(), 1u);
    peer.release();
    ASSERT_TRUE(runUntil([&] { return screen->list->at(0)->zan == 3 && member->list->at(0)->zan == 3; }));
    ASSERT_TRUE(replied("ADDPRAISE", "ADDPRAISE", 2));
    EXPECT_NE(packets("ADDPRAISE").at(1).find(R"("classPostCode":"M")"), std::string::npos);
    EXPECT_EQ(screen->list->at(0)->zan, 3);
    EXPECT_EQ(member->list->at(0)->zan, 3);

    // A comment goes as typed, blanks and all, under the signed-in parent.
    peer.setReply("POSTCOMMENT", PeerReply::json(ok()));
    ui.tap(std::dynamic_pointer_cast<ClassFieldCell>(member->myTableView->cellForRow({0, 0}))->functionBtn);
    ui.tap(std::dynamic_pointer_cast<ClassFieldCell>(member->myTableView->cellForRow({0, 0}))->commentBtn);
    ui.typeInto(*HcCustomKeyboard::customKeyboard()->mTextView, "  ");
    ui.tap("发送");
    ASSERT_TRUE(replied("POSTCOMMENT", "POSTCOMMENT"));
    EXPECT_NE(packets("POSTCOMMENT").at(0).find(R"("authorCode":"P1","authorType":"P","content":"  ")"),
              std::string::npos);

    // Pictures open, but a long press offers no saving; the image back item pops.
    ui.tapLeftBarButton(*nav);
    ui.settle();
    EXPECT_EQ(top(), screen);
}

TEST_F(ClassFieldControllerTest, AMembersRefusedFirstPageShowsItsEmptyTextAndStaysRefreshable) {
    peer.queueReply("FINDMYCLASSPOST", PeerReply::json(refused("用户不存在")));
    peer.queueReply("FINDMYCLASSPOST", page({post("M", "P1", "二", 2)}));
    auto member = std::make_shared<UserInfoFieldController>();
    member->memberCode = "P1";
    member->parent = parent;  // no type given: sent as ""
    show(member);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDMYCLASSPOST", "FINDMYCLASSPOST"));
    EXPECT_EQ(
        packets("FINDMYCLASSPOST").at(0),
        R"({"requestType":"FINDMYCLASSPOST","authorCode":"P1","authorType":"","pageNumber":"1","parentCode":"P1"})");
    EXPECT_TRUE(ui.sees(UserInfoFieldController::kMemberEmptyText));
    EXPECT_FALSE(member->myTableView->hidden);
    ui.settle();  // the message holds the screen while it shows
    member->myTableView->setContentOffset({0, 0});
    ui.pullToRefresh(*member->myTableView);
    ASSERT_TRUE(replied("FINDMYCLASSPOST", "FINDMYCLASSPOST", 2));
    EXPECT_FALSE(ui.sees(UserInfoFieldController::kMemberEmptyText));
    auto cell = std::dynamic_pointer_cast<ClassFieldCell>(member->myTableView->cellForRow({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->deleteBtn->hidden);
    EXPECT_FALSE(UserDefaults::standard().stringForKey("ClassFieldRefeshLastTime_"));
    ui.tap(cell->viewWithTag(ClassFieldCell::kPicturesTag)->subviews()[0]);
    ui.settle();
    ASSERT_NE(member->photoBrowser, nullptr);
    EXPECT_TRUE(member->photoBrowser->pageAt(0)->gestureRecognizers().empty());
}

TEST_F(ClassFieldControllerTest, AnAuthorsPhotoOpensTheProfileThroughTheRouteTableUnlessTheAuthorIsAUser) {
    Json user = post("U1", "X9", "三");
    user["authorType"] = "U";
    Json teacher = post("T", "T1", "一");
    teacher["authorType"] = "T";
    teacher["headPhoto"] = "upload/head/T1.jpg";
    peer.queueReply("FINDCLASSPOST", page({teacher, user}));
    route::param::UserInfoController asked{.userId = "", .userName = "", .userHeadPhoto = ""};
    Router::shared().add(route::UserInfoController,
                         [&](const RouteContext&, const route::param::UserInfoController& p) {
                             asked = p;
                             return std::make_shared<ViewController>();
                         });
    SignedInSession::shared()->parent = parent;
    open();
    firstPage();
    ui.tap(cellOf(1)->headPhotoView);
    ui.settle();
    EXPECT_EQ(top(), screen);
    ui.tap(cellOf(0)->headPhotoView);
    ui.settle();
    EXPECT_NE(top(), screen);
    EXPECT_EQ(asked.userId, "T1");
    EXPECT_EQ(asked.userName, "王芳");
    EXPECT_EQ(asked.userHeadPhoto, peer.baseURL() + "upload/head/T1.jpg");
    Router::shared().clear();

    // The member's screen is reached the same way and takes its member from the parameters.
    auto member = std::dynamic_pointer_cast<UserInfoFieldController>(
        UserInfoFieldController::withRoute({}, {.parentCode = "T1", .type = "T"}));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->memberCode, "T1");
    EXPECT_EQ(member->type, "T");
}

// A praise count no post can have shows no number on the praise button
// (what the model reads of a text that is no number is shown as read).
TEST_F(ClassFieldControllerTest, AbsurdPraiseCountsShowNoNumber) {
    std::vector<Json> rows;
    for (const Json& absurd : testsupport::absurdNumbers()) {
        rows.push_back(post("X" + std::to_string(rows.size()), "T1", "动态"));
        rows.back()["zan"] = absurd;
    }
    peer.queueReply("FINDCLASSPOST", page(rows));
    open();
    firstPage();
    ASSERT_EQ(screen->list->count(), rows.size());
    int blank = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]["zan"].dump());
        auto cell = cellOf(static_cast<int>(i));
        ASSERT_TRUE(cell);
        const std::string title = cell->zanBtn->titleForState(StateNormal).value_or("");
        // No number at all, or one a post can have (what the model read).
        EXPECT_TRUE(title.empty() || (title.size() <= 10 && title.find_first_not_of("0123456789") == std::string::npos))
            << title;
        blank += title.empty();
    }
    EXPECT_GE(blank, 5);  // the 64-bit extremes and the negative counts among them
}

}  // namespace

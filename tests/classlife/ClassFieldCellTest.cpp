// The class circle's post row and comment bar, on a 320 × 568 screen with
// the deterministic text metrics (font 15: 18-point lines, 16 wide
// characters in 240 points; font 14: 17-point lines).
#include "classlife/ClassFieldCell.h"

#include <gtest/gtest.h>

#include "classlife/HcCustomKeyboard.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "support/ScreenDriver.h"

using namespace platform;
using platform::Json;

namespace {

const double S = (320.0 - 90) / 3;

// Builds a post through ClassField::classFieldWithDict. Picture paths are joined with commas, so
// two pictures give "upload/post/0.jpg,upload/post/1.jpg". Comments are joined with "|=|". With no
// pictures or no comments, the field is an empty string.
std::shared_ptr<ClassField> post(const std::string& content, int pictures, std::vector<std::string> comments) {
    Json d = {{"classPostCode", "CP1"}, {"content", content}, {"authorName", "王芳"}, {"zan", 3}};
    std::string images;
    for (int i = 0; i < pictures; ++i) images += (i ? "," : "") + ("upload/post/" + std::to_string(i) + ".jpg");
    d["showImages"] = images;
    std::string packed;
    for (auto& c : comments) packed += (packed.empty() ? "" : "|=|") + c;
    d["postComment"] = packed;
    return ClassField::classFieldWithDict(d);
}

// Records each delegate callback as a line in log, in the order of the taps, so one vector
// comparison checks both which callbacks came and their order. The image entry reads the cell's
// imageIndex at the moment of the callback.
class Taps : public ClassFieldCellDelegate {
public:
    std::vector<std::string> log;
    void pressZanBtn(ClassFieldCell& c) override { log.push_back("zan " + c.classField->classPostCode); }
    void pressCommentBtn(ClassFieldCell&) override { log.push_back("comment"); }
    void pressImageView(ClassFieldCell& c) override { log.push_back("image " + std::to_string(c.imageIndex)); }
    void pressdeleteBtn(ClassFieldCell&) override { log.push_back("delete"); }
    void pressHeadPhotoView(ClassFieldCell&) override { log.push_back("head"); }
};

// Fixes the screen at 320 × 568, because every expected x, width and height below is worked out
// for that width.
class ClassFieldCellTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Screen::setBounds({0, 0, 320, 568});
    }
};

TEST_F(ClassFieldCellTest, RowHeightsAndTheLayoutAgreeForTextPicturesAndComments) {
    const std::string oneLine = "一二三";
    const std::string twoLines(std::string("一") + std::string(60, 'a'));  // 0.5 em each: 30 + 7.5 → 2 lines
    struct Case {
        std::string content;
        int pictures;
        std::vector<std::string> comments;
        double textHeight;
        int pictureRows;
        double commentsHeight;  // Σ heights + 3m + 3, 0 without comments
    };
    // Comment fields are separated by "-+-". The last field picks how the name shows: c1 ends in N
    // and shows its name, c2 ends in Y and shows "匿名：". At font 14, c1 takes one 17-point line.
    const std::string c1 = "P2-+-陈丽-+--+-好-+--+-N";
    const std::string c2 = "P3-+-赵伟-+--+-" + std::string(48, 'b') + "-+--+-Y";  // "匿名：" + 48 → 2 lines
    // Picture rows go three pictures to a row, counting at most nine pictures, so 12 pictures
    // still give 3 rows. For the two-comment case the comment height is 17 + 34 + 3·2 + 3 = 60.
    const Case cases[] = {
        {oneLine, 0, {}, 18, 0, 0},
        {oneLine, 1, {}, 18, 1, 0},
        {oneLine, 3, {}, 18, 1, 0},
        {oneLine, 4, {}, 18, 2, 0},
        {oneLine, 6, {}, 18, 2, 0},
        {oneLine, 7, {}, 18, 3, 0},
        {oneLine, 9, {}, 18, 3, 0},
        {oneLine, 12, {}, 18, 3, 0},
        {twoLines, 0, {c1}, 36, 0, 17 + 3 + 3},
        {oneLine, 2, {c1, c2}, 18, 1, 17 + 34 + 6 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictures) + " pictures, " + std::to_string(c.comments.size()) + " comments");
        auto p = post(c.content, c.pictures, c.comments);
        EXPECT_EQ(p->contentSize.height, c.textHeight);
        // Worked case, oneLine with 4 pictures: b = 18 + 40 = 58 and j = 58 + 2 × 81.667 + 5 =
        // 226.333. With no comments the row is j + 35 = 261.333. The last case has 2 pictures and
        // two comments: j = 144.667, and the row is 144.667 + 40 + 60 + 12 = 256.667.
        const double b = c.textHeight + 40;
        const double j = c.pictureRows ? b + c.pictureRows * (S + 5) + 5 : b;
        const double expected = c.comments.empty() ? j + 35 : j + 40 + c.commentsHeight + 12;
        EXPECT_NEAR(ClassFieldCell::rowHeight(*p), expected, 1e-3);

        // The reuse identifier is "cellid" plus the picture count capped at 9, so every post with
        // 9 or more pictures shares "cellid9".
        auto cell = std::make_shared<ClassFieldCell>(CellStyle::Default, ClassFieldCell::reuseIdentifierFor(*p));
        cell->setClassField(p);
        EXPECT_EQ(cell->reuseIdentifier, "cellid" + std::to_string(std::min(c.pictures, 9)));
        // The time label starts at j, just under the text and any pictures, so its y matches the
        // row-height formula.
        EXPECT_NEAR(cell->createTimeLabel->frame().y(), j, 1e-3);
        // These positions are the same for every post. The zan and comment buttons sit at 5 and 75
        // inside the function panel.
        EXPECT_EQ(cell->functionBtn->frame().x(), 270);
        EXPECT_EQ(cell->functionView->frame().x(), 130);
        EXPECT_EQ(cell->deleteBtn->frame().x(), 130);
        EXPECT_EQ(cell->zanBtn->frame(), Rect(5, 5, 60, 25));
        EXPECT_EQ(cell->commentBtn->frame(), Rect(75, 5, 60, 25));
        auto block = cell->viewWithTag(ClassFieldCell::kPicturesTag);
        // The picture block exists only when the post has pictures; otherwise viewWithTag finds
        // nothing.
        if (c.pictures == 0) {
            EXPECT_EQ(block, nullptr);
        } else {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->subviews().size(), static_cast<std::size_t>(std::min(c.pictures, 9)));
            EXPECT_EQ(block->frame().x(), 70);
            // The last picture's column is (n − 1) % 3. With 7 pictures, index 6 lands in column 0
            // at x = 0; with 2 pictures, index 1 sits at 81.667.
            EXPECT_NEAR(block->subviews().back()->frame().x(), ((std::min(c.pictures, 9) - 1) % 3) * (S + 5), 1e-9);
        }
        auto comments = cell->viewWithTag(ClassFieldCell::kCommentsTag);
        if (c.comments.empty()) {
            EXPECT_EQ(comments, nullptr);
        } else {
            ASSERT_NE(comments, nullptr);
            // The comment table starts 40 points under j, the same 40 that the row-height formula
            // adds before the comment height.
            EXPECT_NEAR(comments->frame().y(), j + 40, 1e-3);
            EXPECT_NEAR(comments->frame().height(), c.commentsHeight, 1e-3);
        }
    }

    // Three pictures get a block one row taller than they fill; S at 320 points.
    auto cell = std::make_shared<ClassFieldCell>(CellStyle::Default, "cellid3");
    cell->setClassField(post(oneLine, 3, {}));
    // For three pictures the block is 2 × 76.667 + 5 = 158.333 tall.
    EXPECT_NEAR(cell->viewWithTag(ClassFieldCell::kPicturesTag)->frame().height(), 2 * S + 5, 1e-9);
    EXPECT_NEAR(S, 76.667, 1e-3);

    // A reused cell shows nothing of its previous post.
    cell->setClassField(post(oneLine, 0, {c1}));
    cell->setClassField(post(oneLine, 0, {}));
    EXPECT_EQ(cell->viewWithTag(ClassFieldCell::kPicturesTag), nullptr);
    EXPECT_EQ(cell->viewWithTag(ClassFieldCell::kCommentsTag), nullptr);
}

TEST_F(ClassFieldCellTest, CommentsShowTheNameInBlueGreyAndTheTextInGrey) {
    auto window = makeWindow();
    auto cell = std::make_shared<ClassFieldCell>(CellStyle::Default, "cellid0");
    cell->setFrame(Rect(0, 0, 320, 300));
    window->addSubview(cell);
    cell->setClassField(post("一", 0, {"P2-+-陈丽-+--+-好-+--+-N", "P3-+-赵伟-+--+-嗯-+--+-Y"}));
    // Runs the UI once so the comment table lays out and makes its rows before they are read.
    ui.run();
    auto table = std::dynamic_pointer_cast<TableView>(cell->viewWithTag(ClassFieldCell::kCommentsTag));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->numberOfRows(0), 2);
    // Row 1 holds the comment flagged Y. Its label is split into two colored runs: the anonymous
    // name and the comment text.
    auto second = std::dynamic_pointer_cast<CommentCell>(table->cellForRow({0, 1}));
    ASSERT_NE(second, nullptr);
    const auto& runs = second->contentLabel->attributedText->runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "匿名：");
    EXPECT_EQ(runs[0].color, Color::rgb(94, 107, 146));
    EXPECT_EQ(runs[1].text, "嗯");
    EXPECT_EQ(runs[1].color, Color::rgb(0x99, 0x99, 0x99));
    // A comment flagged N shows the author's name, then a full-width colon, then the text.
    EXPECT_TRUE(ui.sees("陈丽：好"));
    // The praise button's title is the post's zan count, which the helper sets to 3.
    EXPECT_EQ(cell->zanBtn->titleForState(StateNormal), "3");
    EXPECT_EQ(cell->zanBtn->titleLabel()->font, Font::boldSystem(16));
}

TEST_F(ClassFieldCellTest, TheCellReportsEachTapAndTheFunctionButtonTogglesThePanel) {
    auto window = makeWindow();
    auto cell = std::make_shared<ClassFieldCell>(CellStyle::Default, "cellid2");
    cell->setFrame(Rect(0, 0, 320, 300));
    auto taps = std::make_shared<Taps>();
    cell->delegate = taps;
    window->addSubview(cell);
    cell->setClassField(post("一", 2, {}));
    ui.run();

    // Clears earlier animations so the count below holds only those started by these taps.
    View::clearAnimations();
    ui.tap(cell->functionBtn);
    EXPECT_TRUE(cell->isDisplay);
    EXPECT_EQ(cell->functionView->alpha, 1);
    ui.tap(cell->zanBtn);
    ui.tap(cell->commentBtn);
    // The second tap on the function button closes the panel again. Only the two toggles were
    // animated, each a 0.5-second fade; the zan and comment taps started none.
    ui.tap(cell->functionBtn);
    EXPECT_FALSE(cell->isDisplay);
    EXPECT_EQ(cell->functionView->alpha, 0);
    auto fades = View::animations();
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0].duration, 0.5);

    // The delete button still reports a tap while the panel is closed.
    ui.tap(cell->deleteBtn);
    ui.tap(cell->headPhotoView);
    ui.tap(cell->viewWithTag(ClassFieldCell::kPicturesTag)->subviews()[1]);
    EXPECT_EQ(taps->log, (std::vector<std::string>{"zan CP1", "comment", "delete", "head", "image 1"}));
}

// The bar leaves the anonymous flag to its delegate: this delegate flips isAnonymous and then
// tells the bar to redraw its image.
class Sender : public HcCustomKeyboardDelegate {
public:
    std::vector<std::string> sent;
    int toggles = 0;
    void talkBtnClick(TextView& v) override { sent.push_back(v.text); }
    void anonymousBtnClick(HcCustomKeyboard& bar) override {
        ++toggles;
        bar.isAnonymous = !bar.isAnonymous;
        bar.changeAnonymousImgView(bar.isAnonymous);
    }
};

TEST_F(ClassFieldCellTest, TheCommentBarFollowsTheKeyboardGrowsToItsCapAndForgetsAGoneScreen) {
    auto window = makeWindow();
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    auto sender = std::make_shared<Sender>();
    auto bar = HcCustomKeyboard::customKeyboard();
    EXPECT_EQ(bar, HcCustomKeyboard::customKeyboard());
    bar->isAnonymous = false;
    bar->textViewShowView(screen, sender);
    ui.run();
    EXPECT_EQ(bar->mBackView->frame(), Rect(0, 568 - 44, 320, 50));
    EXPECT_EQ(bar->mTextView->text, "我来说几句....");

    // "发送" with the keyboard down brings it up and sends nothing; typing clears the prompt.
    ui.tap("发送");
    EXPECT_TRUE(bar->isTop);
    EXPECT_TRUE(sender->sent.empty());
    EXPECT_EQ(bar->mTextView->text, "");
    EXPECT_EQ(bar->mBackView->frame().y(), 548 - 216 - 94);
    ASSERT_NE(bar->mHiddeView, nullptr);
    EXPECT_DOUBLE_EQ(bar->mHiddeView->alpha, 0.4);

    // Two lines of text grow the bar with its bottom edge in place; beyond 140 it stops.
    const double bottom = bar->mBackView->frame().maxY();
    ui.typeInto(*bar->mTextView, std::string(40, 'a'));
    const double h = bar->mTextView->contentHeight();
    EXPECT_EQ(bar->mBackView->frame().height(), h + 21);
    EXPECT_EQ(bar->mBackView->frame().maxY(), bottom);
    // Another 400 characters push the content past 140 points, but the bar stops at 140 + 21 =
    // 161.
    ui.typeInto(*bar->mTextView, std::string(400, 'a'));
    EXPECT_GT(bar->mTextView->contentHeight(), 140);
    EXPECT_LE(bar->mBackView->frame().height(), 140 + 21);

    ui.tap(bar->anonymousBtn);
    EXPECT_EQ(sender->toggles, 1);
    EXPECT_EQ(bar->imgView->image->name(), "remember");

    // The send delivers all 440 typed characters (40 + 400) and lowers the bar. After 0.3 seconds,
    // the prompt, the removal of the dimming and the resting frame at y = 504 have all taken
    // effect.
    ui.tap("发送");
    ASSERT_EQ(sender->sent.size(), 1u);
    EXPECT_EQ(sender->sent[0].size(), 440u);
    EXPECT_FALSE(bar->isTop);
    ui.advance(0.3);
    EXPECT_EQ(bar->mTextView->text, "我来说两句...");
    EXPECT_EQ(bar->mHiddeView, nullptr);
    EXPECT_EQ(bar->mBackView->frame(), Rect(0, 548 - 44, 320, 50));

    // A tap on the dimmed area puts the keyboard down.
    bar->mTextView->becomeFirstResponder();
    ui.run();
    ASSERT_NE(bar->mHiddeView, nullptr);
    ui.tap(bar->mHiddeView->subviews().front());
    EXPECT_FALSE(bar->isTop);

    // The bar holds its screen weakly; a gone screen's bar no longer listens.
    std::weak_ptr<ViewController> gone = screen;
    window->setRootViewController(std::make_shared<ViewController>());
    screen.reset();
    ui.run();
    EXPECT_TRUE(gone.expired());
    // A keyboard frame ending at y = 352 (568 − 216) would raise a bar that still listens. The bar
    // stays down because its screen is gone.
    NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, {}, {{"frameEnd", Rect(0, 352, 320, 216)}});
    EXPECT_FALSE(bar->isTop);
    // Drops this test's views from the shared bar so they do not carry into the next test that
    // gets the same bar.
    bar->mBackView = nullptr;
    bar->mTextView = nullptr;
    bar->mHiddeView = nullptr;
}

// The bar brought up again while it still goes down (a tap on the dimmed
// area, then one on the text box, with no time between) keeps its dimming
// and what is typed: the end of the slide down changes nothing then.
TEST_F(ClassFieldCellTest, TheCommentBarUpAgainWhileItGoesDownKeepsItsDimmingAndTheText) {
    auto window = makeWindow();
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    auto sender = std::make_shared<Sender>();
    auto bar = HcCustomKeyboard::customKeyboard();
    bar->textViewShowView(screen, sender);
    ui.run();
    ui.tap("发送");
    ASSERT_TRUE(bar->isTop);
    ASSERT_NE(bar->mHiddeView, nullptr);
    // The tap on the dimmed area and the tap on the text box come with no time in between, so the
    // bar is raised while its slide down is still running.
    ui.tap(bar->mHiddeView->subviews().front());
    EXPECT_FALSE(bar->isTop);
    ui.tap(bar->mTextView);
    EXPECT_TRUE(bar->isTop);
    ui.typeInto(*bar->mTextView, "明天见");
    // One second is well past the slide's end. The bar is still up, the typed text is kept, and
    // the dimming view is still in the screen at 0.4.
    ui.advance(1.0);
    EXPECT_TRUE(bar->isTop);
    EXPECT_EQ(bar->mTextView->text, "明天见");
    ASSERT_NE(bar->mHiddeView, nullptr);
    EXPECT_TRUE(bar->mHiddeView->isDescendantOf(screen->view().get()));
    EXPECT_DOUBLE_EQ(bar->mHiddeView->alpha, 0.4);
    ui.tap("发送");
    EXPECT_EQ(sender->sent, std::vector<std::string>{"明天见"});
    EXPECT_FALSE(bar->isTop);

    // Same cleanup as the test above: the screen is released and the shared bar's views are
    // dropped.
    window->setRootViewController(std::make_shared<ViewController>());
    screen.reset();
    ui.run();
    bar->mBackView = nullptr;
    bar->mTextView = nullptr;
    bar->mHiddeView = nullptr;
}

}  // namespace

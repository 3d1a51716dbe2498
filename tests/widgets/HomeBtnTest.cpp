// The shared header and grid views: where their parts sit for the frame they
// are made with, and how they look.
#include <gtest/gtest.h>

#include "platform/Screen.h"
#include "support/ScreenDriver.h"
#include "widgets/FunctionBtn.h"
#include "widgets/HomeBtn.h"
#include "widgets/HomeCell.h"
#include "widgets/NameButton.h"
#include "widgets/StuInfoCell.h"
#include "widgets/UserInfoView.h"

using namespace platform;

namespace {

// Adds nothing to testsupport::ScreenTest; every test here builds its views through the base's
// make, makeWindow and ui helpers.
class HomeViewsTest : public testsupport::ScreenTest {};

// Inside an 80-point box, the icon is (23,5,34,37), the title (0,55,80,25) and the mark
// (72,0,8,8). The box is offset by half the spare width and half the spare height. For 120×120
// both offsets are 20, giving icon x 43, title y 75 and mark x 92.
TEST_F(HomeViewsTest, HomeBtnKeepsItsEightyPointBoxCentredForAnySize) {
    struct Case {
        Size size;
        Rect icon, title, mark;
    };
    // The 106.5×90 case checks fractional and unequal offsets: (106.5−80)/2 = 13.25 across and
    // (90−80)/2 = 5 down, so the icon lands at 13.25+23 = 36.25, 5+5 = 10.
    const Case cases[] = {
        {{120, 120}, {43, 25, 34, 37}, {20, 75, 80, 25}, {92, 20, 8, 8}},
        {{80, 80}, {23, 5, 34, 37}, {0, 55, 80, 25}, {72, 0, 8, 8}},
        {{106.5, 90}, {36.25, 10, 34, 37}, {13.25, 60, 80, 25}, {85.25, 5, 8, 8}},
    };
    for (const auto& c : cases) {
        auto b = make<HomeBtn>(Rect({0, 0}, c.size));
        // Streaming the width into the assertion names the failing case in the report.
        EXPECT_EQ(b->imgView->frame(), c.icon) << c.size.width;
        EXPECT_EQ(b->nameLabel->frame(), c.title) << c.size.width;
        EXPECT_EQ(b->markImgView->frame(), c.mark) << c.size.width;
        // Made bigger later, the parts stay where they were built.
        b->setFrame(Rect(0, 0, 300, 300));
        // Re-centring at 300×300 would move the icon to x (300−34)/2 = 133; the expectation below
        // requires the frame computed at construction to survive a layout pass.
        b->layoutTree();
        EXPECT_EQ(b->imgView->frame(), c.icon);
    }
}

TEST_F(HomeViewsTest, HomeBtnShowsItsCaptionAndMarkAndTheHighlightBackground) {
    // The mark is visible without any state change. The normal state has no background image, and
    // only the highlighted state carries "btn_bg".
    auto b = make<HomeBtn>(Rect(0, 0, 106, 106));
    b->nameLabel->text = "班级通知";
    EXPECT_EQ(b->nameLabel->font, Font::system(14));
    EXPECT_EQ(b->nameLabel->textColor, Color::rgb(0x4c, 0x4c, 0x4c));
    EXPECT_EQ(b->nameLabel->textAlignment, TextAlignment::Center);
    EXPECT_EQ(b->nameLabel->backgroundColor, Color::clear());
    ASSERT_TRUE(b->markImgView->image);
    EXPECT_EQ(b->markImgView->image->name(), "mk_markView.png");
    EXPECT_FALSE(b->markImgView->hidden);
    EXPECT_EQ(b->imageForState(StateNormal), nullptr);
    ASSERT_TRUE(b->imageForState(StateHighlighted));
    EXPECT_EQ(b->imageForState(StateHighlighted)->name(), "btn_bg");
}

TEST_F(HomeViewsTest, NameButtonShowsTheNameRightAlignedBeforeTheTriangle) {
    // The button has to be in a window so that ui.sees can find the label's text on screen.
    auto window = makeWindow();
    auto b = make<NameButton>(Rect(0, 0, 60, 30));
    window->addSubview(b);
    b->nameLabel->text = "小明";
    // The label takes 50 of the 60 points and the 5×5 triangle sits just right of it at x 51. The
    // y of 16 places the triangle below the label's vertical centre.
    EXPECT_EQ(b->nameLabel->frame(), Rect(0, 0, 50, 30));
    EXPECT_EQ(b->nameLabel->textAlignment, TextAlignment::Right);
    EXPECT_EQ(b->nameLabel->textColor, Color::whiteColor());
    EXPECT_EQ(b->imgView->frame(), Rect(51, 16, 5, 5));
    EXPECT_EQ(b->imgView->image->name(), "trigon");
    EXPECT_TRUE(ui.sees("小明"));
}

TEST_F(HomeViewsTest, UserInfoViewHeaderAsTheClassScreensFillIt) {
    auto window = makeWindow();
    // The width comes from Screen::bounds; the 320-wide background expected below ties this test
    // to a 320-point screen.
    auto header = make<UserInfoView>(Rect(0, 0, Screen::bounds().width(), 81));
    window->addSubview(header);
    // Subviews in this order: background, photo, name, school.
    ASSERT_EQ(header->subviews().size(), 4u);
    EXPECT_EQ(header->subviews()[0], header->infoBackgroundView);
    EXPECT_EQ(header->subviews()[3], header->schoolLabel);
    EXPECT_EQ(header->infoBackgroundView->frame(), Rect(0, 0, 320, 81));
    EXPECT_EQ(header->infoBackgroundView->image->name(), "Tesmira.png");
    // The 5-point left and top caps mark the background as a stretchable image.
    EXPECT_EQ(header->infoBackgroundView->image->leftCap(), 5);
    EXPECT_EQ(header->infoBackgroundView->image->topCap(), 5);
    EXPECT_EQ(header->infoView->frame(), Rect(15, 12, 55, 55));
    EXPECT_EQ(header->infoView->cornerRadius, 5);
    EXPECT_TRUE(header->infoView->clipsToBounds);
    // The name and school labels stack at y 11 and 41, each 30 high. Both start at x 90, which is
    // 20 points right of the photo's right edge (15+55 = 70).
    EXPECT_EQ(header->nameLabel->frame(), Rect(90, 11, 222, 30));
    EXPECT_EQ(header->schoolLabel->frame(), Rect(90, 41, 222, 30));
    for (auto& l : {header->nameLabel, header->schoolLabel}) {
        EXPECT_EQ(l->font, Font::system(15));
        EXPECT_EQ(l->textColor, Color::rgb(0x4c, 0x4c, 0x4c));
    }
    // The runs of spaces check that the text is shown as given, not collapsed.
    header->nameLabel->text = "A    BC";
    header->schoolLabel->text = "实验小学";
    EXPECT_TRUE(ui.sees("A    BC"));
    EXPECT_TRUE(ui.sees("实验小学"));
}

TEST_F(HomeViewsTest, ChildRowAndContactButtonLayout) {
    // The cell is built directly, without a table, so these frames come from its constructor
    // alone.
    auto cell = std::make_shared<StuInfoCell>(CellStyle::Default, "stu");
    EXPECT_EQ(cell->HeadportraitImageView->frame(), Rect(10, 10, 30, 30));
    EXPECT_EQ(cell->HeadportraitImageView->cornerRadius, 5);
    EXPECT_TRUE(cell->HeadportraitImageView->clipsToBounds);
    EXPECT_EQ(cell->nameLabel->frame(), Rect(50, 10, 180, 30));
    EXPECT_EQ(cell->nameLabel->textColor, Color::whiteColor());
    EXPECT_TRUE(cell->nameLabel->isDescendantOf(cell.get()));

    // The label's frame runs to x 240, past the 100-point button, so it is not fitted to the
    // button's width.
    auto fb = make<FunctionBtn>(Rect(0, 0, 100, 50));
    EXPECT_EQ(fb->iconImageView->frame(), Rect(10, 10, 30, 30));
    EXPECT_EQ(fb->contentLabel->frame(), Rect(60, 10, 180, 30));
    EXPECT_EQ(fb->contentLabel->textColor, Color::rgb(0x6E, 0x6E, 0x6E));
    EXPECT_EQ(fb->contentLabel->font, Font::system(14));
}

// A list of HomeCell rows, as an owner would fill it.
struct HomeRows : TableViewDataSource {
    std::vector<std::string> texts;
    // Every section reports the same count, the size of texts.
    int numberOfRows(TableView&, int) override { return static_cast<int>(texts.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath ip) override {
        // The static cast relies on the table handing out a HomeCell for "home", which the test
        // arranges with registerClass before reloading.
        auto cell = std::static_pointer_cast<HomeCell>(table.dequeueReusableCell("home"));
        // ip.row stays below texts.size() because numberOfRows reports exactly that count.
        cell->contentLabel->text = texts[static_cast<std::size_t>(ip.row)];
        return cell;
    }
};

TEST_F(HomeViewsTest, HomeCellRowsShowTheirTextInGreyAfterAnEmptyIcon) {
    auto window = makeWindow();
    auto table = make<TableView>(Rect(0, 0, 320, 400));
    // The 50-point row height matches the 50-point height expected for BgImgView below.
    table->rowHeight = 50;
    table->registerClass<HomeCell>("home");
    auto rows = std::make_shared<HomeRows>();
    rows->texts = {"校园通知", "成长记录"};
    table->dataSource = rows;
    window->addSubview(table);
    table->reloadData();
    // Running the loop lets the table lay out and fill its rows before they are inspected.
    ui.run();

    ASSERT_TRUE(ui.sees("成长记录"));
    // The row is fetched back from the table, so its look comes from dequeuing and cellForRow, not
    // from a direct build.
    auto cell = std::dynamic_pointer_cast<HomeCell>(table->cellForRow(IndexPath{0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->contentLabel->frame(), Rect(60, 10, 180, 30));
    // rgb(110,110,110) is the same grey as the 0x6E used for FunctionBtn.
    EXPECT_EQ(cell->contentLabel->textColor, Color::rgb(110, 110, 110));
    EXPECT_EQ(cell->contentLabel->font, Font::system(14));
    EXPECT_EQ(cell->iconImageView->frame(), Rect(15, 10, 30, 30));
    EXPECT_EQ(cell->BgImgView->frame(), Rect(5, 0, 310, 50));
    // Neither the icon nor the background has an image, so the icon area is empty.
    EXPECT_FALSE(cell->iconImageView->image || cell->BgImgView->image);
}

}  // namespace

// The small class views nothing in the app creates yet: the week grid's
// head (TitleView), the questionnaire's option button with its mark
// (OptionBtn) and the chart package's one-point colour picture (KPColor).
#include <gtest/gtest.h>

#include "classlife/KPColor.h"
#include "classlife/OptionBtn.h"
#include "classlife/TitleView.h"

using namespace platform;

namespace {

// Collects the head labels' texts in their order, so the headings can be checked with one vector
// comparison.
std::vector<std::string> headTexts(const std::vector<std::shared_ptr<Label>>& labels) {
    std::vector<std::string> out;
    for (auto& l : labels) out.push_back(l->text);
    return out;
}

// Each column is 74 wide, so three heads give a content width of 3 × 74 = 222. That is more than
// the 200-wide view. The height is the 50-high head row plus two 60-high sample rows: 50 + 120 =
// 170.
TEST(TitleViewTest, ColumnsOfHeadsWithSampleRowsAndLinesBetween) {
    TitleView grid(Rect(0, 0, 200, 170), {"周一", "周二", "周三"}, 2);
    EXPECT_EQ(grid.scrollView->frame(), Rect(0, 0, 200, 170));
    // Wider than the view: the columns scroll sideways.
    EXPECT_EQ(grid.scrollView->contentSize, (Size{222, 170}));
    ASSERT_EQ(grid.headLabels.size(), 3u);
    EXPECT_EQ(headTexts(grid.headLabels), (std::vector<std::string>{"周一", "周二", "周三"}));
    for (std::size_t i = 0; i < 3; ++i) {
        // Each head is 64 wide and inset 5 into its 74-point column, so the heads sit at x = 5, 79
        // and 153.
        EXPECT_EQ(grid.headLabels[i]->frame(), Rect(74.0 * i + 5, 0, 64, 50));
        EXPECT_EQ(grid.headLabels[i]->textColor, Color::rgb(50, 50, 50));
        EXPECT_EQ(grid.headLabels[i]->font.size, 15);
    }
    // Two rows of three meal samples, in grey, 60 high.
    ASSERT_EQ(grid.sampleLabels.size(), 6u);
    for (auto& s : grid.sampleLabels) {
        EXPECT_EQ(s->text, "鸡蛋、牛奶、面包、水果、麦片粥");
        EXPECT_EQ(s->textColor, Color::rgb(0x99, 0x99, 0x99));
    }
    // Samples are counted row by row, so index 4 is row 1, column 1. Its x is 74 + 5 = 79 and its
    // y is 50 + 60 = 110.
    EXPECT_EQ(grid.sampleLabels[4]->frame(), Rect(79, 110, 64, 60));
    // Lines: between the three columns (two), above each sample row (two).
    std::vector<Rect> lines;
    for (auto& l : grid.lines) {
        // A line with no image compares as an empty name, so a missing picture fails this check
        // instead of being dereferenced.
        EXPECT_EQ(l->image ? l->image->name() : "", "mk_noticeshuxian.png");
        lines.push_back(l->frame());
    }
    // The vertical lines sit on the column borders at 74 and 148 and run the full 170 height. The
    // horizontal lines sit one point above each sample row's top, at 49 and 109, and run the full
    // 222 content width.
    EXPECT_EQ(lines, (std::vector<Rect>{{74, 0, 1, 170}, {148, 0, 1, 170}, {0, 49, 222, 1}, {0, 109, 222, 1}}));

    // Each case gives the row count passed in, the samples expected, the first sample's text and
    // the content height. Two heads always make 2 × 74 = 148 of width.
    struct Case {
        int lineCount;
        std::size_t samples;
        const char* sample;
        double height;
    } cases[] = {
        {1, 2, "课外活动有很多，做游戏，唱儿歌，还有其他类型的很多课外活动", 110},
        {0, 0, nullptr, 50},
        {-3, 0, nullptr, 50},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.lineCount);
        // With one row there are two samples and the height is 50 + 60 = 110, and the expected
        // sample text differs from the two-row grid's. A count of zero or below gives no rows and
        // leaves only the 50-high head.
        TitleView one(Rect(0, 0, 320, 110), {"早餐", "午餐"}, c.lineCount);
        EXPECT_EQ(one.scrollView->contentSize, (Size{148, c.height}));
        ASSERT_EQ(one.sampleLabels.size(), c.samples);
        if (c.sample) {
            EXPECT_EQ(one.sampleLabels[0]->text, c.sample);
        }
    }
    // With no heads there are no samples, even when two rows are asked for, and the content width
    // falls to 0.
    TitleView none(Rect(0, 0, 320, 50), {}, 2);
    EXPECT_TRUE(none.headLabels.empty());
    EXPECT_TRUE(none.sampleLabels.empty());
    EXPECT_EQ(none.scrollView->contentSize.width, 0);
}

TEST(OptionBtnTest, TheLabelStaysAtTheTopCentreWithItsHiddenMark) {
    OptionBtn button(Rect(10, 20, 120, 60));
    EXPECT_EQ(button.label->superview(), &button);
    // The label is 90 wide and centred in the 120-wide button: (120 − 90) / 2 = 15. It takes the
    // top 44 points.
    EXPECT_EQ(button.label->frame(), Rect(15, 0, 90, 44));
    EXPECT_TRUE(button.label->font.bold);
    EXPECT_EQ(button.label->font.size, 15);
    EXPECT_EQ(button.label->textAlignment, TextAlignment::Center);
    // The mark belongs to the label, not the button, so its frame (75, 5) is in the label's space
    // and it moves with the label.
    EXPECT_EQ(button.markImageView->superview(), button.label.get());
    EXPECT_EQ(button.markImageView->frame(), Rect(75, 5, 10, 10));
    EXPECT_TRUE(button.markImageView->hidden);
    ASSERT_TRUE(button.markImageView->image);
    EXPECT_EQ(button.markImageView->image->name(), "mk_markView.png");

    button.setTitle("A");
    button.setFrame(Rect(0, 0, 200, 60));
    button.layoutTree();
    // After widening to 200 and laying out again, the centred 90-wide label moves to (200 − 90) /
    // 2 = 55.
    EXPECT_EQ(button.label->frame(), Rect(55, 0, 90, 44));
    // Above the button's own title and picture.
    EXPECT_EQ(button.subviews().back(), button.label);
}

TEST(KPColorTest, APictureOfOnePointInTheColourWithItsAlpha) {
    // Each colour is paired with the alpha byte it should yield: 0.5 gives 128, 0.2 gives 51, and
    // a fully clear colour gives 0.
    const struct {
        Color color;
        std::uint8_t alpha;
    } cases[] = {{Color::rgb(77, 186, 122), 255}, {Color::rgb(245, 94, 78, 0.5), 128},
                 {Color::whiteColor(), 255},      {Color::black(), 255},
                 {Color::rgb(0, 0, 0, 0), 0},     {Color::rgb(10, 20, 30, 0.2), 51}};
    for (const auto& [c, alpha] : cases) {
        auto image = KPColor::imageFromColor(c);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (Size{1, 1}));
        EXPECT_EQ(image->scale(), 1);
        // The colour channels are checked against the colour's own 0–255 getters, so only the
        // alpha bytes are written out as literal numbers.
        EXPECT_EQ(image->rgb(), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.red255()),
                                                           static_cast<std::uint8_t>(c.green255()),
                                                           static_cast<std::uint8_t>(c.blue255())}));
        EXPECT_EQ(image->alpha(), std::vector<std::uint8_t>{alpha}) << c.a;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <limits>

#include "platform/Text.h"
#include "platform/TextMetrics.h"

using namespace platform;

namespace {

TEST(TextMetrics, AdvancesFollowTheDocumentedModel) {
    Font f = Font::system(14);
    EXPECT_EQ(textWidth("abcd", f), 28);  // 4 x 0.5 em
    EXPECT_EQ(textWidth("通知", f), 28);  // 2 x 1 em
    EXPECT_EQ(textWidth("é", f), 9);      // 0.6 em, rounded up
    EXPECT_EQ(textWidth("ab", Font::boldSystem(10)), 11);
    EXPECT_EQ(textWidth("a b", Font::system(10)), 13);  // a space is 0.3 em
    EXPECT_EQ(f.lineHeight(), 17);
    // A short title spaced out to a long one's width fits where the long one does.
    EXPECT_LE(textWidth("状      态：", Font::system(15)), textWidth("学生姓名：", Font::system(15)));
    EXPECT_LE(textWidth("姓       名", Font::system(15)), 80);
}

TEST(TextMetrics, WrapsWithinWidthAndStopsAtTheHeightLimit) {
    Font f = Font::system(15);  // line height 18
    // 30 wide characters of 15 points in 250 points: 16 per line, 2 lines.
    std::string title;
    for (int i = 0; i < 30; ++i) title += "校";
    Size s = measureText(title, f, {250, 10000}, LineBreakMode::CharWrap);
    EXPECT_EQ(s.height, 36);
    EXPECT_EQ(s.width, 240);
    EXPECT_EQ(measureText(title, f, {250, 20}, LineBreakMode::CharWrap).height, 18);
    // An unlimited height (a float's maximum, as the chat's bubbles ask) cuts nothing.
    EXPECT_EQ(measureText(title, f, {250, std::numeric_limits<float>::max()}, LineBreakMode::CharWrap).height, 36);
    EXPECT_EQ(measureText(title, f, {250, std::numeric_limits<double>::max()}, LineBreakMode::WordWrap).height, 36);
    EXPECT_EQ(measureText("", f, {250, 10000}), (Size{0, 0}));
}

TEST(TextMetrics, AnEmojiSequenceAdvancesAsOneCharacter) {
    Font f = Font::system(10);
    // A family (three people joined), a flag, a toned thumb, a keycap: one em each.
    for (const char* sequence :
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1E8\U0001F1F3", "\U0001F44D\U0001F3FD", "\u2764\uFE0F"})
        EXPECT_EQ(measureText(sequence, f).width, 10) << sequence;
    EXPECT_EQ(measureText("\U0001F1E8\U0001F1F3\U0001F1FA\U0001F1F8", f).width, 20) << "two flags";
    EXPECT_EQ(measureText("a\u200D", f).width, 5);
}

TEST(TextMetrics, WordWrapBreaksAtSpacesAndNewlines) {
    Font f = Font::system(10);  // 5 points a letter
    auto lines = layoutLines("hello world\nab", f, 40, LineBreakMode::WordWrap);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "hello");
    EXPECT_EQ(lines[1], "world");
    EXPECT_EQ(lines[2], "ab");
    // A word longer than the line is broken by characters.
    EXPECT_EQ(layoutLines("abcdefghij", f, 25, LineBreakMode::WordWrap).size(), 2u);
}

TEST(Text, PercentDecodingAndUtf16Lengths) {
    EXPECT_EQ(percentDecode("%E6%93%8D%E4%BD%9C%E6%88%90%E5%8A%9F").value(), "操作成功");
    EXPECT_EQ(percentDecode("100%25 a+b").value(), "100% a+b");
    EXPECT_FALSE(percentDecode("100% done").has_value());
    EXPECT_FALSE(percentDecode("%FF").has_value());
    EXPECT_EQ(percentEncode("a b&c=d+é"), "a%20b%26c%3Dd%2B%C3%A9");
    EXPECT_EQ(utf16Length("ab通😀"), 5u);
    EXPECT_EQ(charCount("ab通😀"), 4u);
    EXPECT_EQ(utf16Prefix("a😀b", 2), "a");
}

}  // namespace

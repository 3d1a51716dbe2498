// The label of text bubbles finds links and telephone numbers in Chinese
// text with emoji, colours exactly their characters, answers taps on them,
// and a tap leads only to web addresses or checked numbers.
#include <gtest/gtest.h>

#include "messaging/kit/TKAttributedLabel.h"
#include "platform/Text.h"

using namespace platform;

namespace {

// One detection result, flattened so that expected and found items compare field by field.
struct Item {
    std::uint64_t type;
    std::string text;
    std::size_t location, length;  // UTF-16 units
};

// Each call uses a fresh 300 × 100 label and copies its detected items in the order the label
// keeps them.
std::vector<Item> itemsOf(const std::string& text) {
    TKAttributedLabel label(Rect(0, 0, 300, 100));
    label.setText(text);
    std::vector<Item> items;
    for (auto& r : label.attributedStrings) items.push_back({r.type, r.text, r.range.location, r.range.length});
    return items;
}

constexpr auto kLink = kTextCheckingTypeLink;
constexpr auto kPhone = kTextCheckingTypePhoneNumber;

TEST(AttributedLabelTest, FindsLinksAndNumbersInChineseTextWithEmoji) {
    struct Case {
        std::string text;
        std::vector<Item> items;
    };
    // Worked ranges: "请致电" is 3 units, so the number starts at 3. Two emoji (4 units) plus "电话"
    // (2) put it at 6. "学校网站 " is 5 units, the link is 18 long and ends at 23, and ", 电话 " adds 5,
    // so the phone number starts at 28.
    const Case cases[] = {
        {"请致电13800138000", {{kPhone, "13800138000", 3, 11}}},
        // An emoji is two UTF-16 units: the ranges after it move by two.
        {"😀😀电话13800138000，谢谢", {{kPhone, "13800138000", 6, 11}}},
        {"看看http://例子.cn", {}},  // the address ends where the Chinese begins
        {"看看https://example.com/a?b=1&c=2。好的", {{kLink, "https://example.com/a?b=1&c=2", 2, 29}}},
        {"👍访问www.baidu.com看看", {{kLink, "www.baidu.com", 4, 13}}},
        {"学校网站 school.edu.cn/news, 电话 010-62751234",
         {{kLink, "school.edu.cn/news", 5, 18}, {kPhone, "010-62751234", 28, 12}}},
        {"手机 +86 138 0013 8000 🇨🇳", {{kPhone, "+86 138 0013 8000", 3, 17}}},
        {"客服400-123-4567转1", {{kPhone, "400-123-4567", 2, 12}}},
        // Not numbers: too long, a date, digits inside a word, a price.
        {"订单号138001380001234", {}},
        {"2014-05-06 开会", {}},
        {"abc13800138000", {}},
        {"共12.50元", {}},
        {"地址：北京市海淀区", {}},
        {"", {}},
    };
    // The count is asserted first, so indexing `c.items[i]` stays within the expected list.
    for (auto& c : cases) {
        auto got = itemsOf(c.text);
        ASSERT_EQ(got.size(), c.items.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.items[i].type) << c.text;
            EXPECT_EQ(got[i].text, c.items[i].text) << c.text;
            EXPECT_EQ(got[i].location, c.items[i].location) << c.text;
            EXPECT_EQ(got[i].length, c.items[i].length) << c.text;
            // The range picks out exactly the item's characters.
            EXPECT_EQ(substringUtf16(c.text, {got[i].location, got[i].length}), got[i].text) << c.text;
        }
    }
}

TEST(AttributedLabelTest, ColoursCoverExactlyTheItemsCharacters) {
    TKAttributedLabel label(Rect(0, 0, 300, 100));
    // The coloured runs split exactly at item edges: only the number and the address are blue (0,
    // 0, 255), and the emoji at both ends stay plain.
    label.setText("😀电话13800138000，网址www.qq.com😀");
    ASSERT_TRUE(label.attributedText);
    std::vector<std::pair<std::string, bool>> runs;
    for (auto& r : label.attributedText->runs) runs.push_back({r.text, r.color == Color::rgb(0, 0, 255)});
    EXPECT_EQ(runs,
              (std::vector<std::pair<std::string, bool>>{
                  {"😀电话", false}, {"13800138000", true}, {"，网址", false}, {"www.qq.com", true}, {"😀", false}}));
    // Colouring neither adds nor drops characters from the text.
    EXPECT_EQ(label.attributedText->string(), label.plainText());

    // Detection off: the text shows plainly and nothing is touched.
    label.setText("13800138000", false);
    EXPECT_FALSE(label.attributedText);
    EXPECT_EQ(label.displayedText(), "13800138000");
    EXPECT_FALSE(label.textInfoAtPoint({20, 50}));
}

class LabelTaps : public ::testing::Test {
protected:
    // The middle of the character that starts at `byte` of the shown text,
    // on the first line of a label whose text is left-aligned.
    Point pointAt(const TKAttributedLabel& label, std::size_t byte) {
        // Walks the shown text's character advances, summing widths and byte offsets. `byte` must
        // be the first byte of a character, or no offset matches and the test fails. The point is
        // the middle of that character, at the vertical middle of the text rect.
        double x = 0;
        std::size_t at = 0;
        for (auto& ch : charAdvances(label.plainText(), label.font)) {
            if (at == byte) return {x + ch.advance / 2, label.textRect().midY()};
            x += ch.advance;
            at += ch.text.size();
        }
        ADD_FAILURE() << "no character at " << byte;
        return {};
    }
};

TEST_F(LabelTaps, ATapAnswersTheItemUnderTheFinger) {
    TKAttributedLabel label(Rect(0, 0, 480, 60));
    label.numberOfLines = 0;
    // The anchor tag is replaced in the shown text by its inner "这里", while a tap on it answers
    // the href.
    std::string text = "🇨🇳😀打13800138000或看<a href=\"http://x.cn/p?id=1\">这里</a>与www.baidu.com";
    label.setText(text);
    const std::string& shown = label.plainText();
    EXPECT_EQ(shown, "🇨🇳😀打13800138000或看这里与www.baidu.com");
    // With an anchor the whole text is blue.
    ASSERT_EQ(label.attributedText->runs.size(), 1u);
    EXPECT_EQ(label.attributedText->runs[0].color, Color::rgb(0, 0, 255));

    // `find` gives a byte offset into the shown text, which is what `pointAt` expects.
    auto tap = [&](const std::string& what) { return label.textInfoAtPoint(pointAt(label, shown.find(what))); };
    auto number = tap("138");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->textCheckingType, kPhone);
    EXPECT_EQ(number->text, "13800138000");
    // "000或" begins at the number's last three zeros, so +2 is its final digit, and a tap there
    // still answers the whole number.
    auto lastDigit = label.textInfoAtPoint(pointAt(label, shown.find("000或") + 2));
    ASSERT_TRUE(lastDigit);
    EXPECT_EQ(lastDigit->text, "13800138000");
    auto anchor = tap("里");
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->textCheckingType, kTextCheckingTypeReplacement);
    EXPECT_EQ(anchor->text, "http://x.cn/p?id=1");
    auto link = tap("baidu");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->textCheckingType, kLink);
    EXPECT_EQ(link->text, "www.baidu.com");
    // The emoji and the plain characters between items answer nothing.
    EXPECT_FALSE(tap("😀"));
    EXPECT_FALSE(tap("打"));
    EXPECT_FALSE(tap("或"));
    // Below the text, and beside its end.
    EXPECT_FALSE(label.textInfoAtPoint({10, 59}));
    EXPECT_FALSE(label.textInfoAtPoint({479, label.textRect().midY()}));
    // The range is in UTF-16 units: its location is the UTF-16 length of everything before "138",
    // and its length is the number's 11 digits.
    EXPECT_EQ(label.textRangeAtPoint(pointAt(label, shown.find("138"))),
              (TextRange{utf16Length(shown.substr(0, shown.find("138"))), 11}));
}

TEST_F(LabelTaps, HighlightedItemsTakeTheirTypesLookOrNoneWhenCustomAttributesLackIt) {
    TKAttributedLabel label(Rect(0, 0, 320, 60));
    label.setText("电话13800138000");
    // "电" and "话" are 3 bytes each in UTF-8, so byte 6 is the number's first digit, which lies at
    // UTF-16 offset 2.
    auto on = pointAt(label, 6);
    label.setTextHighlighted(true, on);
    EXPECT_EQ(label.rangeOfTextHighlighted, (TextRange{2, 11}));
    ASSERT_EQ(label.drawnAttributes().size(), 1u);
    EXPECT_EQ(label.drawnAttributes()[0].second,
              (TKTextAttributes{Color::rgb(255, 255, 0), true, Color::rgb(255, 255, 0)}));

    // The highlighted map has an entry only for links, so a highlighted number draws nothing. Once
    // unhighlighted, the number is expected in blue, not in the red set here.
    label.setAttributeDictionary(TKTextAttributes{Color::red(), false, std::nullopt});
    label.setHighlightedAttributeDictionary({{kLink, TKTextAttributes{Color::gray(), true, std::nullopt}}});
    EXPECT_TRUE(label.drawnAttributes().empty());  // no entry for numbers
    label.setTextHighlighted(false, on);
    ASSERT_EQ(label.drawnAttributes().size(), 1u);
    EXPECT_EQ(label.drawnAttributes()[0].second.foreground, Color::rgb(0, 0, 255));
}

TEST(AttributedLabelTest, TapsOpenOnlyWebAddressesAndCallOnlyCheckedNumbers) {
    using K = TKTextTapAction::Kind;
    struct Case {
        std::uint64_t type;
        std::string text;
        TKTextTapAction action;
    };
    const Case cases[] = {
        {kLink, "https://example.com/a?b=1", {K::OpenURL, "https://example.com/a?b=1", ""}},
        {kLink, "HTTP://Example.com", {K::OpenURL, "HTTP://Example.com", ""}},
        {kLink, "www.baidu.com", {K::OpenURL, "http://www.baidu.com", ""}},
        {kLink, "http://例子.cn/路", {K::OpenURL, "http://%E4%BE%8B%E5%AD%90.cn/%E8%B7%AF", ""}},
        {kTextCheckingTypeReplacement, "http://x.cn/p?id=1", {K::OpenURL, "http://x.cn/p?id=1", ""}},
        {kLink, "TEL:13800138000", {K::OfferCall, "tel://13800138000", "电话号码: 13800138000"}},
        {kLink, "tel://010-6275 1234", {K::OfferCall, "tel://01062751234", "电话号码: 010-6275 1234"}},
        {kPhone, "+86 138 0013 8000", {K::OfferCall, "tel://+8613800138000", "电话号码: +86 138 0013 8000"}},
        // Refused: other schemes, numbers with other characters, anchors
        // that lead somewhere else.
        {kLink, "javascript:alert(1)", {}},
        {kLink, "file:///etc/passwd", {}},
        {kLink, "sms:10086", {}},
        {kTextCheckingTypeReplacement, "itms-services://?action=download", {}},
        {kLink, "tel:10086;phone-context=x", {}},
        {kLink, "tel:*#06#", {}},
        {kPhone, "12", {}},
        {kPhone, "1380013800012345678901", {}},
        {kTextCheckingTypeReplacement, "", {}},
        {kTextCheckingTypeRegularExpression, "http://x.cn", {}},
    };
    // Each info carries only a type and a text, and the whole resulting action is compared.
    for (auto& c : cases) {
        TKAttributedLabelClickedTextInfo info;
        info.textCheckingType = c.type;
        info.text = c.text;
        EXPECT_EQ(TKTextTapAction::forClickedText(info), c.action) << c.text;
    }
}

}  // namespace

// The two-colour "name：content" label: which characters take which colour
// for any lengths, and what the user reads after the text changes.
#include <gtest/gtest.h>

#include "support/ScreenDriver.h"
#include "widgets/CustomLabel.h"

using namespace platform;

namespace {

const Color kName = Color::rgb(94, 107, 146);
const Color kContent = Color::rgb(0x99, 0x99, 0x99);
const Color kRest = Color::black();

struct Piece {
    std::string text;
    Color color;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& r, std::ostream* os) {
    *os << "\"" << r.text << "\" ";
    PrintTo(r.color, os);
}

class CustomLabelTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = makeWindow();
    }
    std::shared_ptr<CustomLabel> show(const std::string& text, int nameLength, int contentLength) {
        auto label = make<CustomLabel>(Rect(10, 10, 300, 40));
        label->nameLength = nameLength;
        label->contentLength = contentLength;
        label->setText(text);
        window->addSubview(label);
        ui.run();
        return label;
    }
    static std::vector<Piece> pieces(const CustomLabel& label) {
        std::vector<Piece> out;
        if (!label.textLayer() || !label.textLayer()->attributedText) return out;
        for (auto& r : label.textLayer()->attributedText->runs) {
            out.push_back({r.text, r.color});
            EXPECT_EQ(r.font, Font::named("Georgia", 14)) << r.text;
        }
        return out;
    }
    std::shared_ptr<Window> window;
};

TEST_F(CustomLabelTest, NameAndContentTakeTheirColoursForAnyLengths) {
    struct Case {
        std::string text;
        int nameLength, contentLength;
        std::vector<Piece> expected;
    };
    const Case cases[] = {
        {"张三：今天很好", 2, 7, {{"张三：", kName}, {"今天很好", kContent}}},
        {"张三：今天很好", 2, 5, {{"张三：", kName}, {"今天", kContent}, {"很好", kRest}}},
        // Lengths past the end of the text stop at its end.
        {"李四", 10, 20, {{"李四", kName}}},
        {"李四：好", 1, 99, {{"李四", kName}, {"：好", kContent}}},
        // A content length shorter than the name colours no content.
        {"张三：今天", 2, 1, {{"张三：", kName}, {"今天", kRest}}},
        {"张三", -5, -9, {{"张三", kRest}}},
        // Lengths count UTF-16 units and never split a character.
        {"😀：好", 1, 4, {{"😀", kName}, {"：好", kContent}}},
        {"😀：好", 0, 4, {{"😀：好", kContent}}},
    };
    for (auto& c : cases) {
        auto label = show(c.text, c.nameLength, c.contentLength);
        EXPECT_EQ(pieces(*label), c.expected) << c.text << " " << c.nameLength << "/" << c.contentLength;
        label->removeFromSuperview();
    }
}

TEST_F(CustomLabelTest, UserReadsTheLatestTextOnceInItsLayer) {
    auto label = show("王五：明天见", 2, 6);
    auto layer = label->textLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->frame(), Rect(0, 0, 300, 40));
    EXPECT_EQ(layer->textAlignment, TextAlignment::Justified);
    EXPECT_EQ(layer->numberOfLines, 0);
    EXPECT_EQ(ui.findAllText("王五：明天见").size(), 1u);

    // A new text redraws the one layer; the old text is gone.
    label->setText("赵六：收到");
    ui.run();
    EXPECT_EQ(label->subviews().size(), 1u);
    EXPECT_FALSE(ui.sees("王五：明天见"));
    EXPECT_EQ(ui.findAllText("赵六：收到").size(), 1u);

    // No text: no attributed copy, nothing shown.
    label->setText("");
    ui.run();
    EXPECT_FALSE(label->attString);
    EXPECT_TRUE(pieces(*label).empty());
    EXPECT_FALSE(ui.sees("赵六：收到"));
}

}  // namespace

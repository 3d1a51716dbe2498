// The image loaders and the placeholder Message screen.
#include <gtest/gtest.h>

#include "platform/Screen.h"
#include "shell/ViewController.h"
#include "support/ScreenDriver.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;

namespace {

// This fixture restores the screen bounds after each test, because the tall-screen cases change
// them for the whole process.
class ShellHelpersTest : public testsupport::ScreenTest {
protected:
    // The bounds go back to 320 by 568, so the last case's 736-point height does not carry into
    // later tests.
    void TearDown() override {
        Screen::setBounds(Rect(0, 0, 320, 568));
        ScreenTest::TearDown();
    }
};

TEST_F(ShellHelpersTest, FullScreenImagesTakeTheTallVariantOnTallScreens) {
    struct Case {
        double height;
        const char* name;
        const char* expected;
    };
    // Only the 568-point height takes the tall name. "-568h@2x" goes before ".png", or is appended
    // when there is no extension. A height of 480 or 736 keeps the name as given.
    for (const Case& c : {Case{568, "splash.png", "splash-568h@2x.png"}, Case{568, "splash", "splash-568h@2x"},
                          Case{480, "splash.png", "splash.png"}, Case{736, "splash.png", "splash.png"}}) {
        Screen::setBounds(Rect(0, 0, 320, c.height));
        EXPECT_EQ(UIImageSA::fullScreenImage(c.name)->name(), c.expected);
    }
    // The stretchable image has 5-point left and top caps, and an empty name gives null.
    auto stretched = UIImageSA::resizeImage("mk_back.png");
    EXPECT_EQ(stretched->leftCap(), 5);
    EXPECT_EQ(stretched->topCap(), 5);
    EXPECT_EQ(UIImageSA::resizeImage(""), nullptr);
}

TEST_F(ShellHelpersTest, ThePlaceholderMessageScreenShowsItsNotice) {
    auto window = makeWindow();
    window->setRootViewController(std::make_shared<::ViewController>());
    ui.run();
    // The notice is found by its full text. numberOfLines 0 lets it wrap inside its 280 by 100
    // frame.
    auto notice = std::dynamic_pointer_cast<Label>(ui.findText("您手机版本低于7.0，暂不支持发送即时消息，请先升级"));
    ASSERT_TRUE(notice) << ui.dump();
    EXPECT_EQ(notice->frame(), Rect(20, 20, 280, 100));
    EXPECT_EQ(notice->numberOfLines, 0);
    EXPECT_EQ(ui.root()->title, "消息");
}

}  // namespace

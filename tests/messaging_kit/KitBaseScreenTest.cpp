// The kit screens' root view shows short messages: at the top, the centre
// or the bottom, for their time on the clock, a newer one replacing the
// shown one; and the kit's back button pops only a screen that is not the
// first of its stack.
#include <gtest/gtest.h>

#include "messaging/kit/TKBasicViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// Puts one TKBasicViewController as the root of a navigation controller in a fresh window, so the
// screen under test is the first and only entry of its stack.
class KitBaseScreenTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = makeWindow();
        screen = std::make_shared<TKBasicViewController>();
        nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        // Lets layout finish, so the view's bounds read by the tests are the window's final ones.
        ui.settle();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TKBasicViewController> screen;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(KitBaseScreenTest, AShortMessageShowsWhereAskedForItsTime) {
    ASSERT_TRUE(screen->toastView());
    Rect root = screen->view()->bounds();
    // Shown for 2.5 seconds. The label is expected at the middle of the root view to within one
    // point, and never wider than it.
    screen->makeToast("说话时间太短", 2.5, "center");
    ASSERT_TRUE(ui.sees("说话时间太短"));
    auto label = screen->toastView()->toastLabel();
    EXPECT_NEAR(label->center().y, root.height() / 2, 1);
    EXPECT_NEAR(label->center().x, root.width() / 2, 1);
    EXPECT_LE(label->frame().width(), root.width());
    // 2.4 s and then 0.2 s bracket the 2.5 s lifetime: the message is still up at 2.4 s and gone
    // at 2.6 s, with the toast's text cleared too.
    ui.advance(2.4);
    EXPECT_TRUE(ui.sees("说话时间太短"));
    ui.advance(0.2);
    EXPECT_FALSE(ui.sees("说话时间太短"));
    EXPECT_FALSE(screen->toastView()->toastText());

    screen->makeToast("上", 2, "top");
    EXPECT_LT(screen->toastView()->toastLabel()->frame().y(), root.height() / 4);
    ui.advance(1);
    // No position is given here, and the label is expected in the bottom quarter, so bottom is
    // what an omitted position gives.
    screen->makeToast("下", 2);
    EXPECT_FALSE(ui.sees("上")) << "the newer message replaces the shown one";
    EXPECT_GT(screen->toastView()->toastLabel()->frame().y(), root.height() * 3 / 4);
    // Trace: "上" starts at 0 for 2 s, so its end falls at 2; "下" starts at 1 for 2 s, ending at 3.
    // At 2.5 the old end has passed and "下" stays; at 3.1 it is gone.
    ui.advance(1.5);
    EXPECT_TRUE(ui.sees("下")) << "the replaced message's end does not take the newer one away";
    ui.advance(0.6);
    EXPECT_FALSE(ui.sees("下"));
}

TEST_F(KitBaseScreenTest, ALongMessageWrapsWithinTheView) {
    std::string text;
    // Forty copies of a six-character phrase make 240 characters, far more than one line holds, so
    // the label must wrap and stay inside the root view.
    for (int i = 0; i < 40; ++i) text += "网络连接失败";
    screen->makeToast(text, 2, "center");
    auto label = screen->toastView()->toastLabel();
    Rect root = screen->view()->bounds();
    EXPECT_GE(label->frame().minX(), 0);
    EXPECT_LE(label->frame().maxX(), root.width());
    EXPECT_GE(label->frame().minY(), 0);
    EXPECT_LE(label->frame().maxY(), root.height());
    EXPECT_GT(label->displayedLines().size(), 1u);
}

TEST_F(KitBaseScreenTest, TheBackButtonPopsOnlyAScreenThatIsNotTheFirst) {
    screen->installBackButton();
    // On the first screen of the stack the back action pops nothing: the stack still holds one
    // screen.
    screen->leftBarButtonItemPressed();
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    auto second = std::make_shared<TKBasicViewController>();
    nav->pushViewController(second, true);
    ui.settle();
    second->installBackButton();
    ui.run();
    // The second screen's back button is found by its title "返回"; tapping it pops back to the
    // single first screen.
    ASSERT_TRUE(ui.tap("返回"));
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace

// The main screen driven as a user would: tabs, the dock, pushes and pops,
// the Discover hand-off, and the page views of every screen.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "common/LogInResult.h"
#include "common/RootViewController.h"
#include "common/SignedInSession.h"
#include "home/HomeController.h"
#include "personal/MessageViewController.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/ui/Inspector.h"
#include "shell/AppDelegate.h"
#include "shell/MainController.h"
#include "support/ScreenDriver.h"
#include "tests/shell/ShellScreenFixture.h"
#include "widgets/SADock.h"

using namespace platform;

namespace {

// PushedScreen and OtherScreen add nothing to RootViewController; their class names are what stack
// listings and page-view records show, so a test can tell which screen it pushed.
class PushedScreen : public RootViewController {};
class OtherScreen : public RootViewController {};

// Each test builds a new window and main controller through launch(), and shownStack() reads which
// of the four tab stacks is attached to the main view.
class MainControllerTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The shared app delegate is reset before each test so session fields such as
        // isLaunchedByNotification or stuCode left by an earlier test do not reach this one.
        AppDelegate::resetShared();
    }
    void TearDown() override {
        // The controller and window are released before the delegate reset and the base teardown,
        // so the views are gone before the shared state is cleared.
        main_.reset();
        window_.reset();
        AppDelegate::resetShared();
        ScreenTest::TearDown();
    }

    // The login result is set before the controller becomes the window's root, so it is already in
    // place when the root's view loads; with no argument the controller gets a null login.
    // ui.run() lets the first layout and queued work happen, then shelltest::declineTheMusic runs
    // against the driver.
    void launch(std::shared_ptr<LogInResult> login = nullptr) {
        window_ = makeWindow();
        main_ = std::make_shared<MainController>();
        main_->setLoginResult(login);
        window_->setRootViewController(main_);
        ui.run();
        shelltest::declineTheMusic(ui);
    }

    // Child i is cast to NavigationController, so a child of another type gives null, and at()
    // throws std::out_of_range past the last child; the tests expect child i to be tab i's stack.
    std::shared_ptr<NavigationController> stack(std::size_t i) {
        return std::dynamic_pointer_cast<NavigationController>(main_->childViewControllers().at(i));
    }
    // Items come back in dock order, and the launch test expects item i to carry tag i.
    std::shared_ptr<SADockItem> button(std::size_t i) { return main_->dock->items().at(i); }
    // The stack whose view the main screen shows now.
    std::shared_ptr<NavigationController> shownStack() {
        // A stack counts only if its view is loaded, so the check never loads an unopened tab's
        // view; if no stack's view is a direct subview of the main view, the result is null.
        for (std::size_t i = 0; i < 4; ++i)
            if (stack(i)->isViewLoaded() && stack(i)->view()->superview() == main_->view().get()) return stack(i);
        return nullptr;
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<MainController> main_;
};

// The reply has two students and a parent; the test expects main_ to hold these same entries after
// launch.
TEST_F(MainControllerTest, SetUpTakesTheChildrenAndParentOfTheLoginReply) {
    auto login = LogInResult::loginResultWithDict(Json::parse(R"({
        "RETURN_CODE": "00", "RETURN_MSG": "操作成功",
        "RESULT": {"userType": "P", "parent": {"parentCode": "P1", "parentName": "王"},
                   "students": [{"stuCode": "S1"}, {"stuCode": "S2"}]}})"));
    launch(login);
    ASSERT_EQ(main_->students.size(), 2u);
    EXPECT_EQ(main_->students[0], login->result->students[0]);
    EXPECT_EQ(main_->parent, login->result->parent);
}

TEST_F(MainControllerTest, SetUpShowsHomeAboveAFourButtonDock) {
    launch();
    auto dock = main_->dock;
    EXPECT_EQ(dock->superview(), main_->view().get());
    // 519 = 568 − 49, so the dock sits on the bottom edge of the 320 × 568 screen.
    EXPECT_EQ(dock->frame(), Rect(0, 519, 320, 49));
    EXPECT_EQ(dock->backgroundColor.patternImage, "tabbar_background.png");
    // Exactly four subviews: any extra view added to the dock beside its buttons would fail here.
    ASSERT_EQ(dock->subviews().size(), 4u);  // its buttons only

    struct Expected {
        const char* title;
        const char* icon;
        const char* selectedIcon;
        const char* root;
    };
    // One row per dock button in order: title, normal (gray) icon, selected (green) icon, and the
    // class name of that stack's root screen.
    const Expected tabs[] = {{"首页", "mk_home-gray.png", "mk_home-green.png", "HomeController"},
                             {"消息", "mk_message-gray.png", "mk_message-green.png", "MessageViewController"},
                             {"发现", "mk_discover-gray.png", "mk_discover-green.png", "DiscoverViewController"},
                             {"个人", "mk_my-gray.png", "mk_my-green.png", "MoreViewController"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(tabs[i].title);
        auto b = button(i);
        EXPECT_EQ(b->tag, static_cast<int>(i));
        // Buttons sit side by side 80 points wide; the third, for example, starts at x = 160.
        EXPECT_EQ(b->frame(), Rect(80.0 * static_cast<double>(i), 0, 80, 49));
        EXPECT_EQ(b->titleForState(StateNormal), tabs[i].title);
        EXPECT_EQ(b->imageForState(StateNormal)->name(), tabs[i].icon);
        EXPECT_EQ(b->imageForState(StateSelected)->name(), tabs[i].selectedIcon);
        EXPECT_EQ(*b->titleColorForState(StateNormal), Color::rgb(141, 143, 145));
        EXPECT_EQ(*b->titleColorForState(StateSelected), Color::rgb(87, 153, 18));
        // At launch only Home is selected, and every new-message dot is hidden.
        EXPECT_EQ(b->isSelected(), i == 0);
        EXPECT_TRUE(b->markView->hidden);
        EXPECT_EQ(b->markView->frame(), Rect(55, 5, 8, 8));
        EXPECT_EQ(b->markView->image->name(), "mk_markView.png");
        EXPECT_EQ(testsupport::ScreenDriver::stack(*stack(i)), std::vector<std::string>{tabs[i].root});
        // On failure, ui.dump() prints what the driver can see.
        EXPECT_TRUE(ui.sees(tabs[i].title)) << ui.dump();
    }
    // The button's layout: icon over the upper 60 %, a 12-point title below.
    auto home = button(0);
    // 49 × 0.6 = 29.4, so the image fills y 3 to 32.4 and the title fills the 19.6 points from
    // 29.4 down.
    EXPECT_EQ(home->imageView()->frame(), Rect(0, 3, 80, 49 * 0.6));
    EXPECT_EQ(home->titleLabel()->frame(), Rect(0, 49 * 0.6, 80, 49 * 0.4));
    EXPECT_EQ(home->titleLabel()->font, Font::system(12));
    EXPECT_EQ(home->currentImage()->name(), "mk_home-green.png");

    // At launch Home's stack is attached, stops at the dock's top edge (519), and is the
    // controller's current stack.
    EXPECT_EQ(shownStack(), stack(0));
    EXPECT_EQ(stack(0)->view()->frame(), Rect(0, 0, 320, 519));
    EXPECT_EQ(main_->controller, stack(0));
}

TEST_F(MainControllerTest, SetsTheApplicationBarLook) {
    launch();
    // These are global appearance settings, so a bar that was never styled directly should still
    // show them, as the last check does.
    auto& bar = navigationBarAppearance();
    ASSERT_TRUE(bar.backgroundImage);
    EXPECT_EQ(bar.backgroundImage->name(), "navBar.png");
    EXPECT_EQ(bar.titleTextAttributes.color, Color::whiteColor());
    EXPECT_EQ(bar.titleTextAttributes.font, Font::system(18));
    EXPECT_EQ(bar.titleTextAttributes.shadowOffset, (Size{0, 0}));
    auto& item = barButtonAppearance();
    EXPECT_EQ(item.backgroundImages.at(StateNormal)->name(), "navigationbar_button_background.png");
    EXPECT_EQ(item.backgroundImages.at(StateHighlighted)->name(), "navigationbar_button_background_pushed.png");
    EXPECT_EQ(item.titleTextAttributes.at(StateNormal).color, Color::whiteColor());
    EXPECT_EQ(item.titleTextAttributes.at(StateHighlighted).color, Color::gray());
    EXPECT_EQ(Application::shared().statusBarStyle, StatusBarStyle::BlackOpaque);
    EXPECT_EQ(stack(0)->navigationBar()->effectiveBackgroundImage()->name(), "navBar.png");
}

TEST_F(MainControllerTest, SwitchingTabsKeepsEachStack) {
    launch();
    ui.tap("消息");
    EXPECT_EQ(shownStack(), stack(1));
    EXPECT_EQ(stack(1)->view()->frame(), Rect(0, 0, 320, 519));
    // The stack that is left is detached from the main view, not just hidden.
    EXPECT_EQ(stack(0)->view()->superview(), nullptr);
    EXPECT_TRUE(button(1)->isSelected());
    EXPECT_FALSE(button(0)->isSelected());
    EXPECT_EQ(main_->dock->indexSelected, 1u);

    stack(1)->pushViewController(std::make_shared<PushedScreen>(), true);
    // settle() finishes the push animation before the hand-off switches tabs.
    ui.settle();
    // Away to Discover through the hand-off, back to Message by the dock.
    NotificationCenter::defaultCenter().post("NotificationDiscover");
    ui.run();
    EXPECT_EQ(shownStack(), stack(2));
    ui.tap("消息");
    EXPECT_EQ(shownStack(), stack(1));
    // Coming back shows the Message stack with the screen pushed earlier still on it, and Home's
    // stack is unchanged: a tab switch never pops.
    EXPECT_EQ(testsupport::ScreenDriver::stack(*stack(1)),
              (std::vector<std::string>{"MessageViewController", "PushedScreen"}));
    EXPECT_EQ(testsupport::ScreenDriver::stack(*stack(0)), std::vector<std::string>{"HomeController"});
}

TEST_F(MainControllerTest, PressingTheSelectedButtonAgainShowsTheSameStack) {
    launch();
    auto homeView = stack(0)->view();
    // Analytics are cleared after launch so that only the re-tap's events are recorded.
    UsageAnalytics::shared().reset();
    ui.tap("首页");
    // The same view object comes back at the same frame; it is not rebuilt.
    EXPECT_EQ(stack(0)->view(), homeView);
    EXPECT_EQ(homeView->superview(), main_->view().get());
    EXPECT_EQ(homeView->frame(), Rect(0, 0, 320, 519));
    EXPECT_TRUE(button(0)->isSelected());
    EXPECT_EQ(main_->dock->indexSelected, 0u);
    EXPECT_EQ(main_->controller, stack(0));
    // Removed and added again: one end and one begin.
    EXPECT_EQ(UsageAnalytics::shared().pageViews(),
              (std::vector<std::string>{"end:HomeController", "begin:HomeController"}));
}

TEST_F(MainControllerTest, APushCarriesTheDockAwayAndAPopBringsItBack) {
    launch();
    const char* titles[] = {"首页", "消息", "发现", "个人"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i]);
        ui.tap(titles[i]);
        auto nav = stack(i);
        // The root is taken before the push, because front() of the stack stays the root while top
        // changes.
        auto root = nav->viewControllers().front();
        auto pushed = std::make_shared<PushedScreen>();
        nav->pushViewController(pushed, true);
        ui.run();

        // The back button: a custom button with "mk_back.png" at its image size.
        auto back = pushed->navigationItem().leftBarButtonItem;
        ASSERT_TRUE(back);
        auto backButton = std::dynamic_pointer_cast<Button>(back->customView);
        ASSERT_TRUE(backButton);
        EXPECT_EQ(backButton->imageForState(StateNormal)->name(), "mk_back.png");
        // The back button is as large as its image, 12 × 21.
        EXPECT_EQ(backButton->frame().size, (Size{12, 21}));
        // The stack covers the screen; the dock rides in the root screen's view.
        EXPECT_EQ(nav->view()->frame(), Rect(0, 0, 320, 568));
        EXPECT_EQ(main_->dock->superview(), root->view().get());
        // 548 − 44 − 49 = 455 is the dock's y within the root's view.
        EXPECT_EQ(main_->dock->frame(), Rect(0, 548 - 44 - 49, 320, 49));
        ui.settle();
        // Once the slide ends, the root's view and the dock inside it are off screen, so the dock
        // cannot be seen.
        EXPECT_EQ(root->view()->superview(), nullptr);
        EXPECT_FALSE(main_->dock->isVisibleOnScreen());
        EXPECT_EQ(testsupport::ScreenDriver::stack(*nav).size(), 2u);

        // The user presses the back button.
        ui.tapLeftBarButton(*nav);
        ui.settle();
        EXPECT_EQ(testsupport::ScreenDriver::stack(*nav).size(), 1u);
        EXPECT_EQ(main_->dock->superview(), main_->view().get());
        EXPECT_EQ(main_->dock->frame(), Rect(0, 519, 320, 49));
        EXPECT_EQ(nav->view()->frame(), Rect(0, 0, 320, 519));
        EXPECT_TRUE(main_->dock->isVisibleOnScreen());
    }
}

// A tab tapped while a pushed screen slides in takes no tap, as on the
// phone: the push ends with the dock carried away in the root screen, and
// once back at the root the dock takes its taps again.
TEST_F(MainControllerTest, ATabTappedWhileAScreenSlidesInIsHeldUntilTheSlideEnds) {
    launch();
    stack(0)->pushViewController(std::make_shared<PushedScreen>(), true);
    // Half the transition duration leaves the push in progress.
    ui.advance(ViewController::kTransitionDuration / 2);
    ASSERT_TRUE(stack(0)->inTransition());
    ASSERT_TRUE(main_->dock->isVisibleOnScreen());
    // The dock can still be seen, but Inspector::tap reports the button as not tappable.
    EXPECT_FALSE(Inspector::tap(button(1)));
    // ui.tap reports a non-fatal failure with this message instead of tapping, and
    // EXPECT_NONFATAL_FAILURE expects exactly that failure.
    EXPECT_NONFATAL_FAILURE(ui.tap("消息"), "tap: a screen is sliding in (wait for it to end)");
    ui.settle();
    // The refused tap changed nothing: Home is still shown and selected.
    EXPECT_EQ(shownStack(), stack(0));
    EXPECT_EQ(main_->dock->indexSelected, 0u);
    EXPECT_FALSE(main_->dock->isVisibleOnScreen());
    EXPECT_EQ(testsupport::ScreenDriver::stack(*stack(0)),
              (std::vector<std::string>{"HomeController", "PushedScreen"}));
    // After the pop, the same tab tap goes through and the dock is back at 519.
    ui.tapLeftBarButton(*stack(0));
    ui.settle();
    ui.tap("消息");
    EXPECT_EQ(shownStack(), stack(1));
    EXPECT_TRUE(main_->dock->isVisibleOnScreen());
    EXPECT_EQ(main_->dock->frame(), Rect(0, 519, 320, 49));
}

TEST_F(MainControllerTest, TheDockFollowsTheScrollPositionOfAScrollingRoot) {
    launch();
    // The Message root's view has not loaded yet: make it a scroll view scrolled by 36.
    auto message = stack(1)->viewControllers().front();
    // The view is set before the tab first loads it, so the root uses this scroll view, already
    // scrolled by 36.
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 568));
    message->setView(scroll);
    scroll->setContentOffset({0, 36});
    ui.tap("消息");
    stack(1)->pushViewController(std::make_shared<PushedScreen>(), false);
    EXPECT_EQ(main_->dock->superview(), scroll.get());
    // 455 + 36 + 64 = 555: the dock's y in the scroll view's content coordinates, shifted by the
    // 36-point offset.
    EXPECT_EQ(main_->dock->frame().y(), 455 + 36 + 64);
}

TEST_F(MainControllerTest, NotificationDiscoverSelectsDiscover) {
    launch();
    // The flag is set by hand, and the hand-off is expected to clear it.
    SignedInSession::shared()->isLaunchedByNotification = true;
    NotificationCenter::defaultCenter().post("NotificationDiscover");
    ui.run();
    EXPECT_EQ(shownStack(), stack(2));
    EXPECT_TRUE(button(2)->isSelected());
    EXPECT_EQ(main_->dock->indexSelected, 2u);
    EXPECT_FALSE(SignedInSession::shared()->isLaunchedByNotification);
}

// Any other pending request is consumed by the Home tab's hand-off once Home has loaded.
TEST_F(MainControllerTest, APendingNotificationAtLaunchSelectsDiscoverOnlyForNewParenting) {
    // Each case gives a pending request type, the tab expected at launch, and the expected flag
    // afterwards: NEWPARENTING opens Discover, and any other type, including none, stays on Home;
    // the flag is cleared in every case.
    struct Case {
        const char* type;
        std::size_t shown;
        bool flagAfter;
    };
    for (const Case& c : {Case{"NEWPARENTING", 2, false}, Case{"GETNOTICES", 0, false}, Case{"", 0, false}}) {
        SCOPED_TRACE(c.type);
        // Each case resets the delegate for a fresh session; launch() then replaces the previous
        // case's window and controller.
        AppDelegate::resetShared();
        SignedInSession::shared()->isLaunchedByNotification = true;
        SignedInSession::shared()->notificationRequestType = c.type;
        launch();
        EXPECT_EQ(shownStack(), stack(c.shown));
        EXPECT_TRUE(button(c.shown)->isSelected());
        EXPECT_EQ(SignedInSession::shared()->isLaunchedByNotification, c.flagAfter);
    }
}

TEST_F(MainControllerTest, DiscoverWhileAPushedScreenShowsKeepsTheDockOnScreen) {
    launch();
    stack(0)->pushViewController(std::make_shared<PushedScreen>(), true);
    ui.settle();
    // With the pushed screen in place, the dock starts out off screen inside Home's root.
    ASSERT_FALSE(main_->dock->isVisibleOnScreen());
    NotificationCenter::defaultCenter().post("NotificationDiscover");
    ui.run();
    EXPECT_EQ(shownStack(), stack(2));
    // Discover's stack is at its root, so the dock goes back into the main view at y 519 and can
    // be seen.
    EXPECT_EQ(main_->dock->superview(), main_->view().get());
    EXPECT_EQ(main_->dock->frame(), Rect(0, 519, 320, 49));
    EXPECT_TRUE(ui.sees("首页"));
    // Back on Home the pushed screen is still there, and popping it works as before.
    ui.tap("首页");
    EXPECT_EQ(testsupport::ScreenDriver::stack(*stack(0)),
              (std::vector<std::string>{"HomeController", "PushedScreen"}));
    ui.tapLeftBarButton(*stack(0));
    ui.settle();
    EXPECT_EQ(stack(0)->viewControllers().size(), 1u);
    EXPECT_EQ(main_->dock->superview(), main_->view().get());
    EXPECT_EQ(main_->dock->frame(), Rect(0, 519, 320, 49));
}

TEST_F(MainControllerTest, BackPopsOnlyTheSelectedTab) {
    launch();
    ui.tap("个人");
    stack(3)->pushViewController(std::make_shared<PushedScreen>(), false);
    stack(3)->pushViewController(std::make_shared<OtherScreen>(), false);
    // back() is called directly and pops one screen from the selected tab's stack, leaving the
    // other stacks alone.
    main_->back();
    ui.settle();
    EXPECT_EQ(testsupport::ScreenDriver::stack(*stack(3)),
              (std::vector<std::string>{"MoreViewController", "PushedScreen"}));
    EXPECT_EQ(stack(0)->viewControllers().size(), 1u);
}

TEST_F(MainControllerTest, EveryScreenReportsOnePageViewBeginAndEndPerAppearance) {
    launch();
    // The Message tab is the chat kit's list, which reports no page views.
    ui.tap("消息");
    ui.tap("发现");
    auto pushed = std::make_shared<PushedScreen>();
    // The animated push and pop add the end/begin pairs for Discover and PushedScreen shown below.
    stack(2)->pushViewController(pushed, true);
    ui.settle();
    ui.tapLeftBarButton(*stack(2));
    ui.settle();
    ui.tap("个人");
    // A push and a pop end the leaving screen's page view before the
    // arriving screen's begins.
    EXPECT_EQ(UsageAnalytics::shared().pageViews(),
              (std::vector<std::string>{"begin:HomeController", "end:HomeController", "begin:DiscoverViewController",
                                        "end:DiscoverViewController", "begin:PushedScreen", "end:PushedScreen",
                                        "begin:DiscoverViewController", "end:DiscoverViewController",
                                        "begin:MoreViewController"}));
}

TEST_F(MainControllerTest, NewMessagesShowTheMessageButtonsDot) {
    launch();
    // No ui.run() follows the post, so the dot must change while the notification is being posted.
    NotificationCenter::defaultCenter().post("NotificationNewmsg");
    EXPECT_FALSE(button(1)->markView->hidden);
    EXPECT_TRUE(button(0)->markView->hidden);
}

// AppDelegate::shared() and SignedInSession::shared() return the same objects until resetShared();
// a fresh session starts with no friends and the launch flag false.
TEST(AppDelegateTest, OneSessionHoldsTheSignedInStateUntilTheDelegateIsReset) {
    AppDelegate::resetShared();
    auto app = AppDelegate::shared();
    auto session = SignedInSession::shared();
    session->stuCode = "S1";
    EXPECT_EQ(AppDelegate::shared(), app);
    EXPECT_EQ(SignedInSession::shared(), session);
    EXPECT_EQ(SignedInSession::shared()->stuCode, "S1");
    EXPECT_TRUE(session->allFriends.empty());
    EXPECT_FALSE(session->isLaunchedByNotification);
    AppDelegate::resetShared();
    // After the reset, a new session has replaced the old one, so the stuCode set earlier is gone.
    EXPECT_EQ(SignedInSession::shared()->stuCode, "");
}

}  // namespace

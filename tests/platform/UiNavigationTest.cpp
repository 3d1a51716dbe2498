// Screens: lifecycle, navigation stacks, modal presentation, on the manual clock.
#include <gtest/gtest.h>

#include "platform/Screen.h"
#include "platform/ui/Inspector.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// A screen that logs its lifecycle into a shared list.
class LoggingScreen : public ViewController {
public:
    LoggingScreen(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {
        title = name_;
    }
    void viewDidLoad() override { log_->push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }
    void didReceiveMemoryWarning() override { log_->push_back(name_ + ".memory"); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class NavLog : public NavigationControllerDelegate {
public:
    explicit NavLog(std::vector<std::string>* log) : log_(log) {}
    void navigationControllerWillShow(NavigationController&, const std::shared_ptr<ViewController>& s, bool) override {
        log_->push_back("willShow " + s->title);
    }
    void navigationControllerDidShow(NavigationController&, const std::shared_ptr<ViewController>& s, bool) override {
        log_->push_back("didShow " + s->title);
    }
    std::vector<std::string>* log_;
};

class UiNavigationTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window_ = makeWindow();
        root_ = std::make_shared<LoggingScreen>("A", &log_);
        nav_ = std::make_shared<NavigationController>(root_);
        navLog_ = std::make_shared<NavLog>(&log_);
        nav_->delegate = navLog_;
        window_->setRootViewController(nav_);
        ui.run();
    }
    std::shared_ptr<LoggingScreen> screen(const std::string& name) {
        return std::make_shared<LoggingScreen>(name, &log_);
    }

    std::vector<std::string> log_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<LoggingScreen> root_;
    std::shared_ptr<NavigationController> nav_;
    std::shared_ptr<NavLog> navLog_;
};

// While a push or pop slides in a shown window, nothing takes a touch, the
// back button included, and the inspector says what slides; a stack out of
// sight holds nothing, nor one that went mid-slide.
TEST_F(UiNavigationTest, ASlideHoldsEveryTouchOfItsShownWindowUntilItEnds) {
    auto b = screen("B");
    auto tapped = std::make_shared<int>(0);
    auto button = std::make_shared<Button>(Rect(10, 100, 100, 44));
    button->setTitle("下一步");
    button->addAction([tapped](Control&) { ++*tapped; }, TouchUpInside);
    root_->view()->addSubview(button);
    nav_->pushViewController(b, true);
    ui.advance(0.2);
    EXPECT_EQ(Inspector::inTheWay(), "a screen is sliding in: B (wait for it to end)");
    EXPECT_EQ(Inspector::inTheWayOf(*button), Inspector::inTheWay());
    EXPECT_FALSE(Inspector::tap(button));
    EXPECT_FALSE(Inspector::tapBack(*nav_));
    for (auto& item : Inspector().describeScreen().items) EXPECT_EQ(item.number, 0) << item.text;
    ui.advance(0.15);
    EXPECT_FALSE(Inspector::inTheWay());
    ASSERT_TRUE(Inspector::tapBack(*nav_));
    ui.run();
    EXPECT_EQ(Inspector::inTheWay(), "a screen is sliding out: B (wait for it to end)");
    EXPECT_FALSE(Inspector::tap(button));
    ui.settle();
    EXPECT_TRUE(Inspector::tap(button));
    EXPECT_EQ(*tapped, 1);

    // A stack in a window not shown holds nothing.
    auto hidden = std::make_shared<Window>();
    auto other = std::make_shared<NavigationController>(screen("C"));
    hidden->setRootViewController(other);
    other->pushViewController(screen("D"), true);
    ASSERT_TRUE(other->inTransition());
    EXPECT_FALSE(Inspector::inTheWay());
    // Nor one that goes while it slides.
    nav_->pushViewController(screen("E"), true);
    ASSERT_TRUE(Inspector::inTheWay());
    window_->setRootViewController(nullptr);
    nav_.reset();
    EXPECT_FALSE(Inspector::inTheWay());
}

// A screen opens its next one only while it (or the screen it is a child
// of) is the top one.
TEST_F(UiNavigationTest, OnlyTheTopScreenOpensItsNextOne) {
    auto child = std::make_shared<ViewController>();
    root_->addChildViewController(child);
    auto b = screen("B");
    EXPECT_TRUE(child->pushNext(b));
    // Covered, while the new screen slides in and once it is in.
    EXPECT_FALSE(root_->pushNext(screen("C")));
    EXPECT_FALSE(child->pushNext(screen("C")));
    ui.settle();
    EXPECT_FALSE(root_->pushNext(screen("C"), false));
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav_).size(), 2u);
    EXPECT_TRUE(b->pushNext(screen("C"), false));
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav_).size(), 3u);
    // A screen in no stack opens nothing.
    EXPECT_FALSE(std::make_shared<ViewController>()->pushNext(screen("D")));
}

TEST_F(UiNavigationTest, AnAnimatedPushEndsOnTheClock) {
    EXPECT_EQ(log_, (std::vector<std::string>{"A.load", "willShow A", "didShow A", "A.willAppear", "A.didAppear"}));
    log_.clear();
    auto b = screen("B");
    nav_->pushViewController(b, true);
    // The leaving screen hears it will disappear before the incoming one
    // hears it will appear; it did disappear when the transition ends.
    EXPECT_EQ(log_,
              (std::vector<std::string>{"B.load", "willShow B", "A.willDisappear", "B.willAppear", "B.didAppear"}));
    EXPECT_TRUE(nav_->inTransition());
    ui.advance(0.3);
    EXPECT_TRUE(nav_->inTransition());
    ui.advance(0.05);
    EXPECT_FALSE(nav_->inTransition());
    EXPECT_EQ(log_, (std::vector<std::string>{"B.load", "willShow B", "A.willDisappear", "B.willAppear", "B.didAppear",
                                              "A.didDisappear", "didShow B"}));
    EXPECT_EQ(b->navigationController(), nav_.get());
    // The bar shows B's title and a back button titled after A, which pops.
    EXPECT_EQ(nav_->navigationBar()->title(), "B");
    EXPECT_TRUE(ui.sees("B"));
    ASSERT_TRUE(nav_->navigationBar()->backItem());
    EXPECT_EQ(nav_->navigationBar()->backItem()->title, "A");
    log_.clear();
    ui.tapBack(*nav_);
    EXPECT_EQ(log_, (std::vector<std::string>{"willShow A", "B.willDisappear", "A.willAppear", "A.didAppear"}));
    EXPECT_FALSE(b->isAppearing()) << "leaving, though still in view until the pop ends";
    ui.settle();
    EXPECT_EQ(log_.back(), "didShow A");
    EXPECT_EQ(log_.end()[-2], "B.didDisappear");
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav_), std::vector<std::string>{"LoggingScreen"});
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_EQ(nav_->navigationBar()->backItem(), nullptr);
}

// A screen that gives itself a left button when it loads, and a stack
// delegate that gives every pushed screen its own: the delegate's wins, on
// the first push too (the screen loaded after the delegate once, and kept
// its own button until it was shown a second time).
class OwnButtonScreen : public ViewController {
public:
    void viewDidLoad() override {
        auto own = std::make_shared<BarButtonItem>();
        own->title = "关闭";
        navigationItem().leftBarButtonItem = own;
    }
};
class BackGiver : public NavigationControllerDelegate {
public:
    void navigationControllerWillShow(NavigationController& nav, const std::shared_ptr<ViewController>& s,
                                      bool) override {
        if (s == nav.viewControllers().front()) return;
        auto back = std::make_shared<BarButtonItem>();
        back->title = "返回";
        back->setAction([&nav](BarButtonItem&) { nav.popViewController(false); });
        s->navigationItem().leftBarButtonItem = back;
    }
};

TEST_F(UiNavigationTest, WhatTheDelegateGivesAScreenAboutToShowOutlivesTheScreensLoad) {
    auto giver = std::make_shared<BackGiver>();
    nav_->delegate = giver;
    nav_->pushViewController(std::make_shared<OwnButtonScreen>(), true);
    ui.settle();
    ASSERT_TRUE(nav_->navigationBar()->leftItem());
    EXPECT_EQ(nav_->navigationBar()->leftItem()->title, "返回");
    EXPECT_TRUE(ui.tapBack(*nav_));
    ui.settle();
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(UiNavigationTest, ANewTransitionFinishesTheRunningOne) {
    auto b = screen("B"), c = screen("C");
    nav_->pushViewController(b, true);
    nav_->pushViewController(c, true);  // B's push ends first
    EXPECT_EQ(root_->view()->superview(), nullptr);
    ui.settle();
    EXPECT_EQ(nav_->viewControllers().size(), 3u);
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_EQ(c->view()->superview(), nav_->view().get());
    // The same screen twice is not pushed.
    nav_->pushViewController(c, false);
    EXPECT_EQ(nav_->viewControllers().size(), 3u);

    log_.clear();
    auto popped = nav_->popToRootViewController(false);
    EXPECT_EQ(popped.size(), 2u);
    // The outgoing screen will disappear before the incoming one will
    // appear; the incoming view comes in before the outgoing one leaves.
    EXPECT_EQ(log_, (std::vector<std::string>{"willShow A", "C.willDisappear", "A.willAppear", "A.didAppear",
                                              "C.didDisappear", "didShow A"}));
    EXPECT_EQ(nav_->popViewController(true), nullptr);  // the root stays
    EXPECT_TRUE(nav_->popToViewController(root_.get(), false).empty());
}

TEST_F(UiNavigationTest, ScreensLeaveTheStackWhenPoppedAndAreFreed) {
    std::weak_ptr<ViewController> weak;
    {
        auto b = screen("B");
        weak = b;
        nav_->pushViewController(b, true);
    }
    ui.settle();
    nav_->popViewController(true);
    EXPECT_FALSE(weak.expired());  // still leaving
    ui.settle();
    EXPECT_TRUE(weak.expired());
}

TEST_F(UiNavigationTest, ModalScreensCoverAndUncoverTheWindow) {
    log_.clear();
    auto m = screen("M");
    bool presented = false, dismissed = false;
    root_->presentViewController(m, true, [&] { presented = true; });
    EXPECT_EQ(root_->presentedViewController(), m);
    EXPECT_EQ(m->presentingViewController(), root_.get());
    EXPECT_FALSE(presented);
    ui.advance(ViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"M.load", "M.willAppear", "M.didAppear", "A.willDisappear", "A.didDisappear"}));
    EXPECT_EQ(nav_->visibleViewController(), m);
    log_.clear();
    m->dismissViewController(true, [&] { dismissed = true; });
    EXPECT_EQ(log_, (std::vector<std::string>{"A.willAppear", "A.didAppear"}));
    ui.advance(ViewController::kTransitionDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(log_.back(), "M.didDisappear");
    EXPECT_EQ(window_->subviews().size(), 1u);

    // A screen inside a presented stack closes the stack's presentation.
    auto inner = screen("I");
    root_->presentViewController(std::make_shared<NavigationController>(inner), false);
    inner->dismissViewController(false);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(window_->subviews().size(), 1u);
}

// A screen in no window (popped, still alive) presents nothing and is not
// left holding the presentation: back in the window, it presents again.
TEST_F(UiNavigationTest, AScreenInNoWindowPresentsNothingAndStaysFreeToPresent) {
    auto off = screen("B");
    nav_->pushViewController(off, false);
    nav_->popViewController(false);
    ui.run();
    bool completed = false;
    off->presentViewController(screen("M"), false, [&] { completed = true; });
    EXPECT_EQ(off->presentedViewController(), nullptr);
    EXPECT_FALSE(completed);
    EXPECT_EQ(window_->subviews().size(), 1u);

    nav_->pushViewController(off, false);
    ui.run();
    auto m = screen("M2");
    off->presentViewController(m, false);
    EXPECT_EQ(off->presentedViewController(), m);
    EXPECT_EQ(nav_->visibleViewController(), m);
}

TEST_F(UiNavigationTest, AScreenDismissedWhileItIsStillComingInLeavesWhatItCoveredOnTheWindow) {
    // A call refused at once: the presentation's slide has not ended when
    // the screen is dismissed. Whatever the two transitions' order, the
    // window ends with the stack it covered, and only that.
    for (bool animatedDismiss : {true, false}) {
        SCOPED_TRACE(animatedDismiss ? "animated dismissal" : "dismissal at once");
        auto m = screen("M");
        root_->presentViewController(m, true);
        ui.advance(ViewController::kTransitionDuration / 2);
        m->dismissViewController(animatedDismiss);
        ui.advance(ViewController::kTransitionDuration * 2);
        EXPECT_EQ(root_->presentedViewController(), nullptr);
        ASSERT_EQ(window_->subviews().size(), 1u);
        EXPECT_EQ(window_->subviews().front(), nav_->view());
    }
}

TEST_F(UiNavigationTest, ReplacingTheRootAndMemoryWarnings) {
    auto other = screen("O");
    log_.clear();
    window_->setRootViewController(other);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"A.willDisappear", "A.didDisappear", "O.load", "O.willAppear", "O.didAppear"}));
    EXPECT_EQ(ui.root(), other);
    log_.clear();
    Application::shared().sendMemoryWarning();
    EXPECT_EQ(log_, std::vector<std::string>{"O.memory"});
    // A hidden window makes no screen appear.
    auto second = std::make_shared<Window>();
    auto hiddenScreen = screen("H");
    second->setRootViewController(hiddenScreen);
    EXPECT_FALSE(hiddenScreen->isAppearing());
    second->setHidden(false);
    EXPECT_TRUE(hiddenScreen->isAppearing());
}

TEST_F(UiNavigationTest, BarItemsTakeTapsThroughTheirViews) {
    int right = 0;
    auto b = screen("B");
    b->navigationItem().rightBarButtonItem = BarButtonItem::withTitle("保存");
    b->navigationItem().rightBarButtonItem->setAction([&](BarButtonItem&) { ++right; });
    nav_->pushViewController(b, false);
    EXPECT_TRUE(ui.tap("保存"));
    EXPECT_TRUE(ui.tapRightBarButton(*nav_));
    EXPECT_EQ(right, 2);
    b->navigationItem().rightBarButtonItem->enabled = false;
    EXPECT_FALSE(b->navigationItem().rightBarButtonItem->simulateTap());
}

}  // namespace

namespace {

// A screen whose view holds a table, first, and a label at its top.
class BarListScreen : public ViewController {
public:
    void viewDidLoad() override {
        table = std::make_shared<TableView>(view()->bounds());
        view()->addSubview(table);
        head = std::make_shared<Label>(Rect(0, 0, 100, 20));
        view()->addSubview(head);
    }
    std::shared_ptr<TableView> table;
    std::shared_ptr<Label> head;
};

// As on the phone: a bar with a background picture is opaque and the screen
// starts below it; under a translucent bar the screen's scroll view rests its
// content below the bar (only the part the bar covers), unless the screen
// turns that off.
TEST_F(UiNavigationTest, ContentStartsBelowTheBar) {
    struct Case {
        const char* what;
        bool picture;
        double tableY;  // where the screen puts its table
        bool adjusts;
        double viewY, barInset;
    };
    for (const Case& c :
         {Case{"opaque bar", true, 0, true, 64, 0}, Case{"translucent bar", false, 0, true, 0, 64},
          Case{"table already below", false, 64, true, 0, 0}, Case{"table partly below", false, 30, true, 0, 34},
          Case{"turned off", false, 0, false, 0, 0}}) {
        SCOPED_TRACE(c.what);
        resetAppearance();
        if (c.picture) navigationBarAppearance().backgroundImage = Image::named("navBar.png");
        auto s = std::make_shared<BarListScreen>();
        s->automaticallyAdjustsScrollViewInsets = c.adjusts;
        s->view()->setFrame(Screen::bounds());
        Rect f = s->table->frame();
        s->table->setFrame(Rect(0, c.tableY, f.width(), f.height() - c.tableY));
        nav_->pushViewController(s, false);
        ui.settle();
        EXPECT_EQ(nav_->navigationBar()->isTranslucent(), !c.picture);
        EXPECT_EQ(s->view()->convertRect(s->view()->bounds(), nullptr).y(), c.viewY);
        EXPECT_EQ(s->table->barInsets().top, c.barInset);
        // The content rests below the bar, and a row scrolled to stays out from under it.
        EXPECT_EQ(s->table->contentOffset().y, -c.barInset);
        s->table->setContentOffset({0, 100});
        s->table->scrollRectToVisible(Rect(0, 50, 10, 10), false);
        EXPECT_EQ(s->table->contentOffset().y, 50 - c.barInset);
        nav_->popViewController(false);
        ui.settle();
    }
}

}  // namespace

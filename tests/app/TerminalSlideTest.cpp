// The terminal front end while a screen slides in or out: nothing takes a
// command until the slide ends (nothing is numbered, a command fails saying
// what slides, the back button included), and a script's command waits for
// the slide to end, then acts.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/TerminalFrontEnd.h"
#include "platform/ui/UI.h"
#include "support/ScreenDriver.h"
#include "tests/app/TerminalScreenTest.h"

using namespace platform;

namespace {

// A screen titled `name` whose button "下一步" pushes a new screen titled
// "确认订单", animated, on each tap.
class Pushing : public ViewController {
public:
    explicit Pushing(std::string name) { title = std::move(name); }
    void viewDidLoad() override {
        auto next = make<Button>(Rect(10, 60, 300, 44));
        next->setTitle("下一步");
        next->addAction(
            [this](Control&) {
                ++taps;
                navigationController()->pushViewController(std::make_shared<Pushing>("确认订单"), true);
            },
            TouchUpInside);
        view()->addSubview(next);
    }
    int taps = 0;
};

class TerminalSlideTest : public TerminalScreenTest {
protected:
    void SetUp() override {
        TerminalScreenTest::SetUp();
        first_ = std::make_shared<Pushing>("商品详情");
        showInNavigation(std::make_shared<ViewController>(), first_);
    }
    std::shared_ptr<Pushing> first_;
};

TEST_F(TerminalSlideTest, NothingTakesACommandWhileAScreenSlidesAndAScriptWaitsForTheEnd) {
    // A push starts (a hand-off, a reply) while the old screen still shows;
    // each command is refused, and the slide ends after it.
    std::vector<std::shared_ptr<Pushing>> screens{first_};
    for (const char* command : {"tap 下一步", "press 下一步", "back", "tap 1", "row 下一步"}) {
        SCOPED_TRACE(command);
        screens.push_back(std::make_shared<Pushing>("确认订单"));
        nav_->pushViewController(screens.back(), true);
        ui.advance(ViewController::kTransitionDuration / 2);
        ASSERT_TRUE(nav_->inTransition());
        const std::string screen = fe_.screenText();
        EXPECT_NE(screen.find("下一步"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("<下一步>"), std::string::npos) << "nothing is numbered while it slides:\n" << screen;
        out_.str("");
        EXPECT_FALSE(fe_.execute(command));
        EXPECT_NE(out_.str().find("! a screen is sliding in: 确认订单 (wait for it to end)"), std::string::npos)
            << out_.str();
        EXPECT_FALSE(nav_->inTransition()) << "the slide ends after the command";
    }
    for (auto& s : screens) EXPECT_EQ(s->taps, 0);
    EXPECT_EQ(nav_->viewControllers().size(), screens.size() + 1);

    // A pop slides the screen out: back is held again until it ends.
    nav_->popViewController(true);
    ui.run();
    out_.str("");
    EXPECT_FALSE(fe_.execute("back"));
    EXPECT_NE(out_.str().find("! a screen is sliding out: 确认订单 (wait for it to end)"), std::string::npos)
        << out_.str();
    ui.settle();
    EXPECT_EQ(nav_->viewControllers().size(), screens.size());

    // A script's command waits for the slide to end, then acts on what
    // shows: the button of the screen that slid in.
    auto second = std::make_shared<Pushing>("确认订单");
    nav_->pushViewController(second, true);
    ui.run();
    ASSERT_TRUE(nav_->inTransition());
    EXPECT_TRUE(fe_.executeWaiting("tap 下一步")) << out_.str();
    for (auto& s : screens) EXPECT_EQ(s->taps, 0);
    EXPECT_EQ(second->taps, 1);
    ui.settle();
    EXPECT_EQ(nav_->viewControllers().size(), screens.size() + 2);
}

}  // namespace

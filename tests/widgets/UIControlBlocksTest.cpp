// Blocks as control actions: what a tap runs, removal by exact mask, and a
// block that removes itself while it runs.
#include <gtest/gtest.h>

#include "support/ScreenDriver.h"
#include "widgets/UIControlBlocks.h"

using namespace platform;

namespace {

class UIControlBlocksTest : public testsupport::ScreenTest {
protected:
    // The button gets a title so that ui.tap can find it by its text.
    void SetUp() override {
        ScreenTest::SetUp();
        window = makeWindow();
        button = make<Button>(Rect(10, 10, 100, 40));
        button->setTitle("发送");
        window->addSubview(button);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Button> button;
};

// A tap sends TouchDown and then TouchUpInside, and each block receives the tapped control. The
// ValueChanged block does not run.
TEST_F(UIControlBlocksTest, TapRunsTheBlocksOfItsEventsWithTheSender) {
    std::vector<std::string> heard;
    UIControlBlocks::addEventHandler(
        *button, [&](Control& sender) { heard.push_back("up " + sender.visibleText()); }, TouchUpInside);
    UIControlBlocks::addEventHandler(
        *button, [&](Control&) { heard.push_back("down"); }, TouchDown);
    UIControlBlocks::addEventHandler(
        *button, [&](Control&) { heard.push_back("changed"); }, ValueChanged);
    ui.tap("发送");
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up 发送"}));
    EXPECT_TRUE(UIControlBlocks::hasEventHandlersForControlEvents(*button, TouchUpInside));
    EXPECT_FALSE(UIControlBlocks::hasEventHandlersForControlEvents(*button, TouchUpOutside));
}

// Removing TouchUpInside drops only the blocks added under exactly that mask. The
// TouchDown|TouchUpInside block stays and runs on both events of the tap, hence 2. A plain
// addAction is untouched.
TEST_F(UIControlBlocksTest, RemovalTakesExactlyTheMaskItNames) {
    int inside = 0, both = 0, plain = 0;
    UIControlBlocks::addEventHandler(
        *button, [&](Control&) { ++inside; }, TouchUpInside);
    UIControlBlocks::addEventHandler(
        *button, [&](Control&) { ++inside; }, TouchUpInside);
    UIControlBlocks::addEventHandler(
        *button, [&](Control&) { ++both; }, TouchDown | TouchUpInside);
    button->addAction([&](Control&) { ++plain; }, TouchUpInside);

    UIControlBlocks::removeEventHandlersForControlEvents(*button, TouchUpInside);
    EXPECT_FALSE(UIControlBlocks::hasEventHandlersForControlEvents(*button, TouchUpInside));
    EXPECT_TRUE(UIControlBlocks::hasEventHandlersForControlEvents(*button, TouchDown | TouchUpInside));
    ui.tap("发送");
    // Both blocks under the mask are gone; the wider mask's block (run on
    // touch-down and touch-up) and the control's other actions stay.
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(both, 2);
    EXPECT_EQ(plain, 1);
}

TEST_F(UIControlBlocksTest, BlockMayRemoveItselfWhileItRuns) {
    int runs = 0;
    Control* control = button.get();
    UIControlBlocks::addEventHandler(
        *button,
        [&runs, control](Control&) {
            ++runs;
            // The block removes itself during dispatch. The first tap still completes, and the
            // second tap finds nothing to run.
            UIControlBlocks::removeEventHandlersForControlEvents(*control, TouchUpInside);
        },
        TouchUpInside);
    ui.tap("发送");
    ui.tap("发送");
    EXPECT_EQ(runs, 1);
}

}  // namespace

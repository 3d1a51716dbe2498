// The screen toolkit every screen stands on: call-backs guarded by the
// screen's life (on the main thread, posted from another thread, or run at
// once on another thread) and the progress overlay with its short message.
#include "platform/ui/ToolkitViewController.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class GuardedScreen : public ToolkitViewController {
public:
    void note(const std::string& what) { heard.push_back(what); }
    std::vector<std::string> heard;
    std::vector<bool> onMain;
};

class UiToolkitTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window_ = makeWindow();
        screen_ = std::make_shared<GuardedScreen>();
        window_->setRootViewController(screen_);
        ui.run();
    }
    // Calls `f` on a thread of its own and waits for it.
    template <class F>
    static void onOtherThread(F f) {
        std::thread worker(std::move(f));
        worker.join();
    }
    std::shared_ptr<Window> window_;
    std::shared_ptr<GuardedScreen> screen_;
};

TEST_F(UiToolkitTest, GuardedCallBacksRunOnlyWhileTheScreenExists) {
    auto method = screen_->guarded(&GuardedScreen::note);
    auto lambda = screen_->guarded<GuardedScreen>(
        [](GuardedScreen& s, const std::string& what, int n) { s.note(what + std::to_string(n)); });
    auto posted = screen_->guardedOnMain<GuardedScreen>([](GuardedScreen& s, const std::string& what) {
        s.note(what);
        s.onMain.push_back(RunLoop::main().isMainThread());
    });
    auto atOnce = screen_->guardedOnAnyThread<GuardedScreen>([](GuardedScreen& s, const std::string& what) {
        s.note(what);
        s.onMain.push_back(RunLoop::main().isMainThread());
    });

    method("method");
    lambda("lambda", 2);
    onOtherThread([&] {
        std::string text = "posted";
        posted(text);
        text = "changed after posting";  // the call holds its own copy
        atOnce("at once");
    });
    EXPECT_EQ(screen_->heard, (std::vector<std::string>{"method", "lambda2", "at once"}));
    ui.run();
    EXPECT_EQ(screen_->heard, (std::vector<std::string>{"method", "lambda2", "at once", "posted"}));
    EXPECT_EQ(screen_->onMain, (std::vector<bool>{false, true}));

    // Posted while the screen lives, run after it has gone: nothing happens.
    onOtherThread([&] { posted("late"); });
    std::weak_ptr<GuardedScreen> gone = screen_;
    window_->setRootViewController(nullptr);
    screen_.reset();
    ASSERT_TRUE(gone.expired());
    ui.run();
    method("after");
    lambda("after", 1);
    onOtherThread([&] { atOnce("after"); });
    ui.run();  // nothing to reach, nothing crashes (ASan watches)
}

TEST_F(UiToolkitTest, TheOverlayShowsProgressAndShortMessagesOverTheScreen) {
    // Without an overlay the calls do nothing.
    screen_->showProgress("正在提交数据...");
    screen_->showMessage("提交成功");
    EXPECT_EQ(ui.hudText(), "");

    auto hud = screen_->makeHUD("努力加载中....");
    EXPECT_EQ(hud, screen_->HUD);
    EXPECT_EQ(hud->superview(), screen_->view().get());
    EXPECT_EQ(hud->frame(), screen_->view()->bounds());
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hud->labelText, "努力加载中....");

    // A view added later does not cover the overlay once it shows.
    screen_->view()->addSubview(std::make_shared<View>(Rect(0, 0, 10, 10)));
    screen_->showProgress("正在提交数据...");
    EXPECT_EQ(ui.hudText(), "正在提交数据...");
    EXPECT_EQ(hud->mode, HUDMode::Indeterminate);
    EXPECT_EQ(screen_->view()->subviews().back(), hud);
    screen_->hideProgress();
    EXPECT_EQ(ui.hudText(), "");

    screen_->showMessage("提交成功");
    EXPECT_EQ(ui.hudText(), "提交成功");
    EXPECT_EQ(hud->mode, HUDMode::Text);
    ui.advance(ToolkitViewController::kMessageSeconds - 0.05);
    EXPECT_EQ(ui.hudText(), "提交成功");
    ui.advance(0.1);
    EXPECT_EQ(ui.hudText(), "");

    // An overlay over a view the screen names.
    auto panel = std::make_shared<View>(Rect(0, 100, 200, 50));
    screen_->view()->addSubview(panel);
    screen_->makeHUD("", panel);
    EXPECT_EQ(screen_->HUD->superview(), panel.get());
    EXPECT_EQ(screen_->HUD->frame(), Rect(0, 0, 200, 50));
}

}  // namespace

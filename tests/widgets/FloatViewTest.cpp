// The floating music button: tap to play and pause, the settings' music
// switch, hiding, and the drag that snaps the button to an edge.
#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "platform/services/SoundPlayer.h"
#include "support/ScreenDriver.h"
#include "widgets/FloatView.h"

using namespace platform;

namespace {

// Fixture that records posted notifications and builds a fresh button for each test; TearDown
// releases that button before the base teardown runs.
class FloatViewTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Recording is switched on before the button is built, so every notification posted from
        // here on can be read back by lastClick.
        NotificationCenter::defaultCenter().setRecording(true);
        // Built directly rather than through defaultFloatView, so each test gets its own button
        // apart from the shared one.
        button = std::make_shared<FloatView>();
    }
    void TearDown() override {
        button.reset();
        ScreenTest::TearDown();
    }
    std::string imageName() const { return button->floatImageView->image->name(); }
    // The last "FloatViewClickNotification" object.
    std::optional<bool> lastClick() const {
        std::optional<bool> out;
        // Scans every recorded notification and keeps the last one with this name whose object is
        // a bool; others are skipped, and the result stays empty if none match.
        for (auto& n : NotificationCenter::defaultCenter().posted())
            if (n.name == "FloatViewClickNotification" && n.objectAs<bool>()) out = *n.objectAs<bool>();
        return out;
    }
    // Drags the button by `by`, in steps, and lets go.
    void drag(Point by) {
        for (auto& g : button->floatImageView->gestureRecognizers())
            if (auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(g))
                pan->drag({{by.x / 2, by.y / 2}, {by.x / 2, by.y / 2}});
        // Runs the loop so the snap after release has settled before the frame is read.
        ui.run();
    }
    std::shared_ptr<FloatView> button;
};

TEST_F(FloatViewTest, ShownAtOnceInItsOwnWindowAboveTheScreens) {
    auto app = makeWindow();
    EXPECT_EQ(button->boardWindow->frame(), Rect(0, 80, 40, 40));
    EXPECT_EQ(button->boardWindow->windowLevel, 3000);
    EXPECT_TRUE(button->boardWindow->isShown());
    EXPECT_TRUE(button->boardWindow->clipsToBounds);
    EXPECT_EQ(imageName(), "music.png");
    EXPECT_EQ(button->floatImageView->superview(), button->boardView.get());
    // The application's window keeps the key status.
    EXPECT_TRUE(app->isKeyWindow());
}

TEST_F(FloatViewTest, TapPausesPlayingMusicAndPlaysItAgain) {
    auto& player = SoundPlayer::shared();
    player.registerSound("play.mp3", "play");
    player.play("play");
    // The button lives in its own window rather than the application's, so taps go through a
    // driver bound to that window.
    testsupport::ScreenDriver inButton(button->boardWindow.get());

    inButton.tap(button->floatImageView);
    EXPECT_FALSE(player.isPlaying("play"));
    EXPECT_EQ(imageName(), "music_stop.png");
    EXPECT_EQ(lastClick(), false);
    EXPECT_EQ(player.calls().back(), (SoundPlayer::Call{"pause", "play", {}, 0.1}));

    inButton.tap(button->floatImageView);
    EXPECT_TRUE(player.isPlaying("play"));
    EXPECT_EQ(imageName(), "music.png");
    EXPECT_EQ(lastClick(), true);
    EXPECT_EQ(player.calls().back(), (SoundPlayer::Call{"play", "play", {}, 0.1}));
}

TEST_F(FloatViewTest, MusicSwitchChangesTheImageEvenWhileHidden) {
    button->hideFloatViewWithFlag(true);
    EXPECT_TRUE(button->isHiden);
    EXPECT_FALSE(button->boardWindow->isShown());
    // The switch notification is handled while the window is hidden, so the image already matches
    // once it is shown again.
    NotificationCenter::defaultCenter().post("MusicSwitchClickNotification", false);
    EXPECT_EQ(imageName(), "music_stop.png");
    NotificationCenter::defaultCenter().post("MusicSwitchClickNotification", true);
    EXPECT_EQ(imageName(), "music.png");
    button->hideFloatViewWithFlag(false);
    EXPECT_FALSE(button->isHiden);
    EXPECT_TRUE(button->boardWindow->isShown());
}

TEST_F(FloatViewTest, ReleasedButtonSnapsToTheNearestEdgeOrCorner) {
    // Screen 320 x 568; the window starts at (0, 80, 40, 40).
    struct Case {
        const char* what;
        Point moveTo;  // the window's origin when let go
        Point origin;  // where it ends
    };
    const Case cases[] = {
        {"top band, middle of the width", {140, 30}, {140, 0}},
        {"top band edge y = 40", {140, 40}, {140, 0}},
        {"top band, off to the left", {-10, 20}, {0, 0}},
        {"top band, off to the right", {300, 10}, {280, 0}},
        {"left half of the middle band", {100, 300}, {0, 300}},
        {"right half of the middle band", {200, 300}, {280, 300}},
        {"centre exactly on the middle goes right", {140, 300}, {280, 300}},
        {"bottom band edge y + h = H - 40", {50, 488}, {50, 528}},
        {"bottom band, off to the left", {-5, 520}, {0, 528}},
        {"bottom band, off to the right", {290, 530}, {280, 528}},
    };
    // Each case first resets the frame, so the drag offset is the target minus the start: x stays
    // as is and y loses 80. For example, (140, 30) is dragged by (140, -50) and ends at (140, 0).
    // A centre exactly at 160, half of 320, snaps right to x = 280, that is 320 - 40.
    for (const auto& c : cases) {
        button->boardWindow->setFrame(Rect(0, 80, 40, 40));
        drag({c.moveTo.x, c.moveTo.y - 80});
        EXPECT_EQ(button->boardWindow->frame(), Rect(c.origin, {40, 40})) << c.what;
    }
    // Each drag step ran in a 0.25 s animation.
    ASSERT_FALSE(View::animations().empty());
    // Only the last animation is checked; every drag is expected to leave one with the same
    // duration.
    EXPECT_EQ(View::animations().back().duration, 0.25);
}

TEST_F(FloatViewTest, OneSharedButtonForTheProcess) {
    auto a = FloatView::defaultFloatView();
    auto b = FloatView::defaultFloatView();
    // Two calls to defaultFloatView return the same pointer.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, button);
}

}  // namespace

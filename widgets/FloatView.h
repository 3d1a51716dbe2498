// The floating music button: a 40 by 40 button in a window of its own that
// floats above every screen, shows whether the background music plays
// ("music.png") or not ("music_stop.png"), plays or pauses the music (the
// sound player's key "play") on a tap, and can be dragged to any edge of
// the screen, where it snaps.
//
// One per process (defaultFloatView), created by the Home tab and kept in
// the signed-in state (SignedInSession::floatView). It posts
// "FloatViewClickNotification" on a tap (object: bool, true when the tap
// starts the music) and follows "MusicSwitchClickNotification" (object:
// bool, the settings' music switch) to keep its image right.
//
// Main thread only: gestures, notifications and the player calls.
#pragma once

#include <memory>

#include "platform/ui/Gesture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace platform {
struct Notification;
}

class FloatView : public std::enable_shared_from_this<FloatView> {
public:
    // The process-wide button, created (and shown) on the first call, also
    // under concurrent first calls, and never released.
    static std::shared_ptr<FloatView> defaultFloatView();

    // Builds the window, its views and recognisers and shows the window
    // (initWithButton). Only defaultFloatView() makes one in the application.
    FloatView();
    ~FloatView();
    FloatView(const FloatView&) = delete;
    FloatView& operator=(const FloatView&) = delete;

    std::shared_ptr<platform::Window> boardWindow;  // (0, 80, 40, 40), level 3000
    std::shared_ptr<platform::View> boardView;
    std::shared_ptr<platform::ImageView> floatImageView;
    bool isHiden = false;  // true while hidden by hideFloatViewWithFlag(true)

    // Hides (true) or shows (false) the button's window.
    void hideFloatViewWithFlag(bool flag);
    bool getIsHiden() const { return isHiden; }
    void setIsHiden(bool flag) { isHiden = flag; }

    // "MusicSwitchClickNotification": the image follows the switch.
    void changFloatViewBackgroundImg(const platform::Notification& notification);
    // The recognisers' actions.
    void panImgV(platform::PanGestureRecognizer& recognizer);
    void tapImgV(platform::TapGestureRecognizer& recognizer);
    // Snaps the window to the nearest edge or corner of the screen.
    void moveEndWithMoveView(platform::View& moveView);

    static constexpr const char* kSoundKey = "play";
    static constexpr double kFadeInterval = 0.1;
};

/*
 * Builds the floating music button in its own window and drives it. A tap toggles the shared sound
 * player's track and posts the new state, and the settings' notification resets the image. A pan
 * moves the window and, on release, snaps it to an edge or corner. The constructor registers
 * callbacks that capture this as a raw pointer, so the destructor must remove them.
 */
#include "widgets/FloatView.h"

#include <mutex>

#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/services/SoundPlayer.h"

using namespace platform;

namespace {
constexpr const char* kMusicSwitch = "MusicSwitchClickNotification";
constexpr const char* kFloatViewClick = "FloatViewClickNotification";
constexpr double kSide = 40;
}  // namespace

std::shared_ptr<FloatView> FloatView::defaultFloatView() {
    static std::once_flag once;
    static std::shared_ptr<FloatView> instance;
    // std::call_once makes concurrent first calls create only one instance, and the static pointer
    // keeps it for the life of the process.
    std::call_once(once, [] { instance = std::make_shared<FloatView>(); });
    return instance;
}

FloatView::FloatView() {
    // Registered with this as the owner key, which the destructor uses to remove it.
    NotificationCenter::defaultCenter().addObserver(
        kMusicSwitch, [this](const Notification& n) { changFloatViewBackgroundImg(n); }, this);

    boardWindow = std::make_shared<Window>(Rect(0, 80, kSide, kSide));
    boardWindow->backgroundColor = Color::clear();
    boardWindow->windowLevel = 3000;
    boardWindow->clipsToBounds = true;
    // Shown at once. It does not take the key status from the application's
    // window: the button never takes text, and the screens keep the keyboard.
    boardWindow->setHidden(false);

    boardView = make<View>(Rect(0, 0, kSide, kSide));
    boardView->backgroundColor = Color::clear();
    boardWindow->addSubview(boardView);

    floatImageView = make<ImageView>(Rect(0, 0, kSide, kSide));
    floatImageView->image = Image::named("music.png");
    floatImageView->userInteractionEnabled = true;
    boardView->addSubview(floatImageView);
    // The recognisers are registered under this object, which takes them
    // off again when it goes.
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->addAction(
        [this](GestureRecognizer& g) {
            // The cast guards the handler: an action delivered with another kind of recogniser is
            // ignored.
            if (auto* p = dynamic_cast<PanGestureRecognizer*>(&g)) panImgV(*p);
        },
        this);
    floatImageView->addGestureRecognizer(pan);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction(
        [this](GestureRecognizer& g) {
            if (auto* t = dynamic_cast<TapGestureRecognizer*>(&g)) tapImgV(*t);
        },
        this);
    floatImageView->addGestureRecognizer(tap);
}

FloatView::~FloatView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    // The recognisers live on the image view, which may outlive this object
    // in a test's hands: they must not call back into it.
    if (floatImageView)
        for (auto& g : floatImageView->gestureRecognizers()) g->removeTarget(this);
}

void FloatView::hideFloatViewWithFlag(bool flag) {
    boardWindow->setHidden(flag);
    isHiden = flag;
}

void FloatView::changFloatViewBackgroundImg(const Notification& notification) {
    // A missing object or a non-bool object counts as off and shows music_stop.
    const bool* on = notification.objectAs<bool>();
    floatImageView->image = Image::named(on && *on ? "music.png" : "music_stop.png");
}

void FloatView::tapImgV(TapGestureRecognizer&) {
    auto& player = SoundPlayer::shared();
    auto p = player.player(kSoundKey);
    // No player under the key counts as not playing, so the tap starts the music.
    bool playing = p && p->isPlaying();
    // Posted before the change, carrying the state the tap is about to set.
    NotificationCenter::defaultCenter().post(kFloatViewClick, !playing);
    if (playing) {
        player.pause(kSoundKey, kFadeInterval);
        floatImageView->image = Image::named("music_stop.png");
    } else {
        player.play(kSoundKey, kFadeInterval);
        floatImageView->image = Image::named("music.png");
    }
}

void FloatView::panImgV(PanGestureRecognizer& recognizer) {
    // The image view's superview's superview: the button's window.
    View* board = floatImageView->superview();
    // Nothing happens unless the image view sits two levels inside a view.
    View* moveView = board ? board->superview() : nullptr;
    if (!moveView) return;
    View::animate(0.25, [&] {
        switch (recognizer.state) {
            case GestureState::Began:
            case GestureState::Changed: {
                Point t = recognizer.translation();
                Point c = moveView->center();
                moveView->setCenter({c.x + t.x, c.y + t.y});
                // Resetting the translation makes each step move by the change since the previous
                // callback, not by the running total.
                recognizer.setTranslation({0, 0});
                break;
            }
            case GestureState::Ended:
                moveEndWithMoveView(*moveView);
                break;
            default:
                break;
        }
    });
}

void FloatView::moveEndWithMoveView(View& moveView) {
    Rect f = moveView.frame();
    double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    Rect screen = Screen::bounds();
    double W = screen.width(), H = screen.height();
    Point c = moveView.center();
    // Example with a 320 × 568 screen and a 40 × 40 window. At x 100, y 20 it is near the top, so
    // only its centre y becomes 20. At x 200, y 300 its centre x of 220 lies right of 160, so its
    // centre x becomes 300.
    if (y <= 40) {
        // Within 40 points of the top: past a side it snaps to that top corner, otherwise to the
        // top edge.
        if (x < 0)
            c = {w / 2, h / 2};
        else if (x + w > W)
            c = {W - w / 2, h / 2};
        else
            c.y = h / 2;
    } else if (y + h >= H - 40) {
        if (x < 0)
            c = {w / 2, H - h / 2};
        else if (x + w > W)
            c = {W - w / 2, H - h / 2};
        else
            c.y = H - h / 2;
    } else if (x + w / 2 < W / 2) {
        // Already flush with the edge, so the window is not moved.
        if (x == 0) return;
        c.x = w / 2;
    } else {
        if (x + w == W) return;
        c.x = W - w / 2;
    }
    moveView.setCenter(c);
}

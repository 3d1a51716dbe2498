// The view tree: what a screen shows, as state a test can read.
//
// Nothing is drawn. A view has a frame in its superview's coordinates and
// bounds whose origin is the scroll position of its content; subviews are
// kept back to front. A view's transform (a scale about its centre) changes
// how it and its subviews show in the superview, not its frame or bounds:
// layout inside it is untouched, while converting points, finding what is
// on screen and drawing go through it (transformedFrame() is where it shows). Views are held by shared_ptr; a subview's
// link to its superview and a root view's link to its screen are plain back pointers that the owner clears when it
// goes, so views may be built inside constructors.
//
// A screen's appearance follows its view: when a screen's view enters a
// visible window (directly or with an ancestor), the screen is told it will
// and did appear; when it leaves, that it will and did disappear. A
// navigation transition tells the leaving screen that it will disappear
// before the arriving one hears that it will appear.
//
// Animations apply their changes at once (the final state is what a test
// reads) and run their completion on the main loop when the clock reaches
// the end of the animation; the latest 256 animations are recorded.
//
// Thread contract: main thread only, like every class of platform/ui.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace platform {

class Window;
class ViewController;
class GestureRecognizer;

// How an image or a custom drawing fits its view.
enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right };

// How a view follows a change of its superview's size (a mask of these):
// a flexible width or height grows and shrinks by as much as the
// superview's; the origin stays.
struct Autoresizing {
    static constexpr unsigned None = 0;
    static constexpr unsigned FlexibleWidth = 1u << 1;
    static constexpr unsigned FlexibleHeight = 1u << 4;
};

// A view's transform: a scale about the view's centre (the identity by default).
struct Transform {
    double sx = 1, sy = 1;
    static Transform identity() { return {}; }
    static Transform scale(double sx, double sy) { return {sx, sy}; }
    bool isIdentity() const { return sx == 1 && sy == 1; }
    bool operator==(const Transform&) const = default;
};

// The class name of a dynamic type, without namespaces ("HomeController").
std::string className(const std::type_info& type);

// One animation, as started.
struct AnimationRecord {
    std::string name;  // "" for plain block animations, else the transition's name
    double duration = 0;
    double delay = 0;
    double startTime = 0;
    bool finished = false;
};

// A part of a view that a finger taps on its own (a link inside a text):
// what it shows, and a point on it in the view's coordinates.
struct TappablePart {
    std::string text;
    Point at;
};

class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(Rect frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- geometry
    Rect frame() const { return frame_; }
    virtual void setFrame(Rect frame);
    // Origin = the content's scroll position (zero except in scroll views).
    Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
    Point center() const { return frame_.center(); }
    void setCenter(Point c);
    // Where the view shows in its superview: the frame under the transform.
    Rect transformedFrame() const;
    // A point of this view in `other`'s coordinates (both in one tree; null
    // for the tree's root), through every transform on the way.
    Point convertPoint(Point p, const View* other) const;
    Rect convertRect(Rect r, const View* other) const;

    // --- plain state
    int tag = 0;
    bool hidden = false;
    double alpha = 1;
    Transform transform;  // animatable like alpha
    Color backgroundColor = Color::clear();
    bool clipsToBounds = false;
    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::black();
    bool userInteractionEnabled = true;
    ContentMode contentMode = ContentMode::ScaleToFill;
    unsigned autoresizingMask = Autoresizing::None;

    // --- the tree
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Adds on top (a view already elsewhere moves here).
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    // This view or the first of its descendants (depth first) with `tag`.
    std::shared_ptr<View> viewWithTag(int tag);
    bool isDescendantOf(const View* view) const;
    // The window this view is in, or null.
    Window* window() const;
    // In a visible window and neither it nor an ancestor hidden.
    bool isVisibleOnScreen() const;

    // The screen whose root view this is, or null.
    ViewController* viewController() const { return controller_; }

    // --- layout
    void setNeedsLayout() { needsLayout_ = true; }
    // Lays out this view (when marked) and then its subviews.
    void layoutIfNeeded();
    // Lays out the whole subtree, marked or not (the test driver before it looks).
    void layoutTree();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return frame_.size; }
    void sizeToFit();

    // --- gestures
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

    // --- animation
    // Applies `changes` now; `completion(true)` runs on the main loop at
    // now + delay + duration.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {}, double delay = 0);
    // A named transition of `view` (curl up, flip…), recorded like an animation.
    static void transition(const std::shared_ptr<View>& view, double duration, const std::string& name,
                           const std::function<void()>& changes, std::function<void(bool)> completion = {});
    static std::vector<AnimationRecord> animations();
    static void clearAnimations();

    // --- reading what a user sees
    std::string className() const { return platform::className(typeid(*this)); }
    // One line about this view for the tree dump: its class, frame and what it shows.
    virtual std::string describe() const;
    // The text a user reads on this view, if any (labels, buttons, fields).
    virtual std::string visibleText() const { return {}; }
    // What a screen reader says for a view that shows no text (a picture
    // banner's title); "" when not set.
    std::string accessibilityLabel;
    // The parts of its text a finger taps on their own, in reading order
    // (a text's links and telephone numbers); none for most views. A tap
    // on one reaches the tap gesture above it at that point.
    virtual std::vector<TappablePart> tappableParts() const { return {}; }

protected:
    // Scroll views move their bounds origin.
    void setBoundsOrigin(Point p) { boundsOrigin_ = p; }
    // Called after this view entered or left a window (or the window was shown or hidden).
    virtual void didMoveToWindow() {}

private:
    friend class ViewController;
    friend class NavigationController;
    friend class Window;
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void detach();
    std::size_t indexOf(const View* view) const;
    static void visibilityChanged(View& root, bool nowVisible);
    // Tells the screens of `root`, a view of a shown window that a
    // transition will take out, that they will disappear; their
    // did-disappear follows when the view leaves.
    static void willLeaveWindow(View& root);

    Rect frame_;
    Point boundsOrigin_;
    View* superview_ = nullptr;
    ViewController* controller_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    bool needsLayout_ = true;
};

// make<T>(args…): a view (or any object) held by shared_ptr.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace platform

// Gesture recognisers: tap, long press, pan and swipe. Headless, so a
// recogniser never watches touches; the test driver (or a screen test)
// fires it with the state a finger would produce, and it calls its actions.
// Main thread only.
#pragma once

#include <memory>

#include "platform/Geometry.h"
#include "platform/ui/TargetAction.h"

namespace platform {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;

    template <class T, class C>
    void addTarget(const std::shared_ptr<T>& target, void (C::*action)()) {
        actions_.add(target.get(), ~0u, bindAction<GestureRecognizer>(target, action));
    }
    template <class T, class C, class S>
    void addTarget(const std::shared_ptr<T>& target, void (C::*action)(S&)) {
        actions_.add(target.get(), ~0u, bindAction<GestureRecognizer>(target, action));
    }
    void addAction(std::function<void(GestureRecognizer&)> fn, const void* owner = nullptr) {
        actions_.add(owner, ~0u, std::move(fn));
    }
    void removeTarget(const void* target) { actions_.remove(target, ~0u); }

    GestureState state = GestureState::Possible;
    bool enabled = true;
    bool cancelsTouchesInView = true;
    View* view() const { return view_; }
    Point locationInView = {};

    // What a finger does: moves to `state` and calls the actions (nothing when
    // disabled or not on a view).
    void fire(GestureState state = GestureState::Ended);

private:
    friend class View;
    View* view_ = nullptr;
    ActionList<GestureRecognizer> actions_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    double minimumPressDuration = 0.5;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    // The finger's travel since the gesture began (or since the last reset).
    Point translation() const { return translation_; }
    void setTranslation(Point p) { translation_ = p; }
    Point velocity;
    // What a finger does: begins, moves by each step in turn, ends.
    void drag(const std::vector<Point>& steps);

private:
    Point translation_;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    unsigned direction = SwipeRight;
};

}  // namespace platform

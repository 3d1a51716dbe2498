// Controls: views that send actions to targets on touch and value events,
// with the normal, highlighted, disabled and selected states. A test (or
// the screen driver) touches a control with simulateTap(), which sends what
// a finger's touch-down and touch-up inside would. Main thread only.
#pragma once

#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

namespace platform {

enum ControlEvent : unsigned {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x0FFFu,
    AllEvents = 0xFFFFFFFFu,
};

// A control's state: normal (0) or a mix of the flags.
enum ControlState : unsigned { StateNormal = 0, StateHighlighted = 1, StateDisabled = 2, StateSelected = 4 };

class Control : public View {
public:
    using View::View;

    bool enabled = true;
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    unsigned state() const;

    // `action` of `target` (held weakly) for `events`.
    template <class T, class C>
    void addTarget(const std::shared_ptr<T>& target, void (C::*action)(), unsigned events) {
        actions_.add(target.get(), events, bindAction<Control>(target, action));
    }
    template <class T, class C, class S>
    void addTarget(const std::shared_ptr<T>& target, void (C::*action)(S&), unsigned events) {
        actions_.add(target.get(), events, bindAction<Control>(target, action));
    }
    // A plain callable; `owner` names it for removeTarget().
    void addAction(std::function<void(Control&)> fn, unsigned events, const void* owner = nullptr) {
        actions_.add(owner, events, std::move(fn));
    }
    void removeTarget(const void* target, unsigned events = AllEvents) { actions_.remove(target, events); }
    std::size_t actionCount(unsigned events) const { return actions_.count(events); }

    void sendActions(unsigned events) { actions_.send(*this, events); }

    // What a finger does: touch-down, then touch-up inside, with the control
    // highlighted in between. A disabled, hidden or non-interactive control
    // ignores it; returns whether the touch was taken.
    bool simulateTap();
    bool acceptsTouches() const;

private:
    bool selected_ = false;
    bool highlighted_ = false;
    ActionList<Control> actions_;
};

}  // namespace platform

// Target-action: a control, a gesture or a bar item calls its targets when
// something happens. A target is held weakly: an action bound to a screen
// does nothing once the screen is gone, so a view never keeps its screen
// alive. Main thread only, like every view.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

// `action` of `target` as a callable that does nothing once `target` is gone.
template <class Sender, class T, class C>
requires std::is_base_of_v<C, T> std::function<void(Sender&)> bindAction(const std::shared_ptr<T>& target,
                                                                         void (C::*action)()) {
    std::weak_ptr<T> weak = target;
    return [weak, action](Sender&) {
        if (auto t = weak.lock()) (t.get()->*action)();
    };
}

// An action that receives the sender, cast to the type it expects; a sender
// of another type is not passed on.
template <class Sender, class T, class C, class S>
requires std::is_base_of_v<C, T> std::function<void(Sender&)> bindAction(const std::shared_ptr<T>& target,
                                                                         void (C::*action)(S&)) {
    std::weak_ptr<T> weak = target;
    return [weak, action](Sender& sender) {
        auto t = weak.lock();
        if (!t) return;
        if (auto* s = dynamic_cast<S*>(&sender)) (t.get()->*action)(*s);
    };
}

// The actions of one sender, each with the events that trigger it and the
// target it was bound to (for removal).
template <class Sender>
class ActionList {
public:
    struct Entry {
        const void* target;
        unsigned events;
        std::function<void(Sender&)> fn;
    };

    void add(const void* target, unsigned events, std::function<void(Sender&)> fn) {
        entries_.push_back({target, events, std::move(fn)});
    }
    // Removes the target's actions for `events` (every action of every target
    // when `target` is null).
    void remove(const void* target, unsigned events) {
        std::erase_if(entries_, [&](Entry& e) {
            if (target && e.target != target) return false;
            e.events &= ~events;
            return e.events == 0;
        });
    }
    // Calls every action registered for any of `events`, in the order added.
    void send(Sender& sender, unsigned events) const {
        auto copy = entries_;  // an action may change the list
        for (auto& e : copy)
            if (e.events & events) e.fn(sender);
    }
    std::size_t count(unsigned events) const {
        std::size_t n = 0;
        for (auto& e : entries_)
            if (e.events & events) ++n;
        return n;
    }
    bool hasTarget(const void* target) const {
        for (auto& e : entries_)
            if (e.target == target) return true;
        return false;
    }

private:
    std::vector<Entry> entries_;
};

}  // namespace platform

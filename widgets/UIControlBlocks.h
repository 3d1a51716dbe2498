// A control's action given as a block: addEventHandler() runs a block with
// the sender for the given events, without a target object.
//
// Each block travels in a UIControlBlockWrapper that the control's action
// list holds, so a wrapper lives exactly as long as it stays registered
// (also while its own block runs and removes it). Per control, the wrappers
// are filed under the event mask they were added with:
// removeEventHandlersForControlEvents() unregisters those filed under exactly
// that mask (wrappers filed under other masks, even overlapping ones, stay),
// and hasEventHandlersForControlEvents() answers whether the mask has any.
//
// Main thread only, like the controls.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Control.h"

class UIControlBlockWrapper {
public:
    using Handler = std::function<void(platform::Control& sender)>;

    UIControlBlockWrapper(Handler handler, unsigned controlEvents)
        : handler(std::move(handler)), controlEvents(controlEvents) {}
    // A copy is a new wrapper with the same block and mask.
    UIControlBlockWrapper(const UIControlBlockWrapper&) = default;

    Handler handler;
    unsigned controlEvents;

    // Calls the block with `sender`.
    void invoke(platform::Control& sender) const {
        if (handler) handler(sender);
    }
};

struct UIControlBlocks {
    static void addEventHandler(platform::Control& control, UIControlBlockWrapper::Handler handler,
                                unsigned controlEvents);
    static void removeEventHandlersForControlEvents(platform::Control& control, unsigned controlEvents);
    static bool hasEventHandlersForControlEvents(const platform::Control& control, unsigned controlEvents);
};

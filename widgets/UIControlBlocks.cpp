#include "widgets/UIControlBlocks.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace platform;

namespace {

using Wrappers = std::vector<std::weak_ptr<UIControlBlockWrapper>>;

// Per control, the wrappers by the mask they were added with. The control's
// action list owns them; the table only finds them, so a wrapper that was
// unregistered, or whose control went, has expired here. Entries with
// nothing alive are dropped on every visit, which also keeps a new control
// at a freed control's address from finding the old one's wrappers.
std::map<const Control*, std::map<unsigned, Wrappers>>& tables() {
    static std::map<const Control*, std::map<unsigned, Wrappers>> all;
    return all;
}

void sweep() {
    auto& all = tables();
    for (auto c = all.begin(); c != all.end();) {
        for (auto m = c->second.begin(); m != c->second.end();) {
            std::erase_if(m->second, [](const auto& w) { return w.expired(); });
            m = m->second.empty() ? c->second.erase(m) : std::next(m);
        }
        c = c->second.empty() ? all.erase(c) : std::next(c);
    }
}

}  // namespace

void UIControlBlocks::addEventHandler(Control& control, UIControlBlockWrapper::Handler handler,
                                      unsigned controlEvents) {
    sweep();
    auto wrapper = std::make_shared<UIControlBlockWrapper>(std::move(handler), controlEvents);
    control.addAction([wrapper](Control& sender) { wrapper->invoke(sender); }, controlEvents, wrapper.get());
    tables()[&control][controlEvents].push_back(wrapper);
}

void UIControlBlocks::removeEventHandlersForControlEvents(Control& control, unsigned controlEvents) {
    sweep();
    auto c = tables().find(&control);
    if (c == tables().end()) return;
    auto m = c->second.find(controlEvents);
    if (m == c->second.end()) return;
    Wrappers wrappers = std::move(m->second);
    c->second.erase(m);
    for (auto& w : wrappers)
        if (auto wrapper = w.lock()) control.removeTarget(wrapper.get(), AllEvents);
    sweep();
}

bool UIControlBlocks::hasEventHandlersForControlEvents(const Control& control, unsigned controlEvents) {
    sweep();
    auto c = tables().find(&control);
    return c != tables().end() && c->second.contains(controlEvents);
}

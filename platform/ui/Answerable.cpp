#include "platform/ui/Answerable.h"

#include <algorithm>

namespace platform {

namespace {
std::vector<Answerable*>& registry() {
    static std::vector<Answerable*> list;
    return list;
}
}  // namespace

Answerable::~Answerable() {
    setWaiting(false);
}

std::vector<Answerable*> Answerable::waiting() {
    return registry();
}

void Answerable::setWaiting(bool waiting) {
    auto& list = registry();
    auto at = std::find(list.begin(), list.end(), this);
    if (waiting && at == list.end()) list.push_back(this);
    if (!waiting && at != list.end()) list.erase(at);
}

}  // namespace platform

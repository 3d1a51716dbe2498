#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* c = new NotificationCenter();
    return *c;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Block block, const void* owner) {
    RecursiveMutexLock g(mutex_);
    Token t = next_++;
    entries_.push_back({t, name, owner, std::make_shared<Block>(std::move(block))});
    return t;
}

void NotificationCenter::removeObserver(Token token) {
    RecursiveMutexLock g(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(const void* owner) {
    if (!owner) return;
    RecursiveMutexLock g(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    if (!owner) return;
    RecursiveMutexLock g(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const Notification& n) {
    std::vector<std::pair<Token, std::shared_ptr<Block>>> targets;
    {
        RecursiveMutexLock g(mutex_);
        if (recording_) posted_.push_back(n);
        for (const auto& e : entries_) {
            if (e.name.empty() || e.name == n.name) targets.emplace_back(e.token, e.block);
        }
    }
    for (auto& target : targets) {
        // Not a structured binding: clang before 16 cannot capture one.
        const auto& token = target.first;
        auto& block = target.second;
        bool stillThere;
        {
            RecursiveMutexLock g(mutex_);
            stillThere =
                std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
        }
        if (stillThere && *block) (*block)(n);
    }
}

void NotificationCenter::post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

std::vector<Notification> NotificationCenter::posted() const {
    RecursiveMutexLock g(mutex_);
    return posted_;
}

void NotificationCenter::setRecording(bool on) {
    RecursiveMutexLock g(mutex_);
    recording_ = on;
    if (!on) posted_.clear();
}

void NotificationCenter::clearPosted() {
    RecursiveMutexLock g(mutex_);
    posted_.clear();
}

void NotificationCenter::reset() {
    RecursiveMutexLock g(mutex_);
    entries_.clear();
    posted_.clear();
}

}  // namespace platform

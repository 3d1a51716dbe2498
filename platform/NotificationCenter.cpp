/*
 * Keeps observers in one ordered map of entries by token, plus an index by name (split into
 * every-object tokens and per-object tokens) and an index by owner; addObserver fills all of them
 * and removeEntry empties all of them. post() gathers the matching tokens under the recursive lock
 * and copies the blocks' shared pointers. It then calls each block with the lock released, first
 * re-checking that its token is still registered.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* c = new NotificationCenter();
    return *c;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Block block, const void* owner) {
    return addObserver(name, ObservedObject(), std::move(block), owner);
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, ObservedObject object, Block block,
                                                          const void* owner) {
    RecursiveMutexLock g(mutex_);
    // Tokens start at 1 and only grow, and reset() leaves next_ alone, so a token is never handed
    // out twice.
    Token t = next_++;
    entries_.emplace(t, Entry{name, owner, object, std::make_shared<Block>(std::move(block))});
    auto& observers = byName_[name];
    if (object.isEvery()) {
        observers.everyObject.insert(t);
    } else {
        // The key pairs the kind's key function with the key, so a posted number equal to a
        // record's address does not reach that record's observers.
        observers.byObject[{object.keyOf_, object.key_}].insert(t);
        // kinds counts observers per key function, so collect() calls each function once per post,
        // not once per observer.
        ++observers.kinds[object.keyOf_];
    }
    if (owner) byOwner_[owner].insert(t);
    return t;
}

void NotificationCenter::removeEntry(Token token, std::vector<std::shared_ptr<Block>>& dropped) {
    auto it = entries_.find(token);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    auto named = byName_.find(e.name);
    if (named != byName_.end()) {
        auto& observers = named->second;
        if (e.object.isEvery()) {
            observers.everyObject.erase(token);
        } else {
            auto same = observers.byObject.find({e.object.keyOf_, e.object.key_});
            if (same != observers.byObject.end()) {
                same->second.erase(token);
                // Empty sets and names are erased, so byName_ holds only names that have observers
                // and a post of an unobserved name stops at the first lookup.
                if (same->second.empty()) observers.byObject.erase(same);
            }
            auto kind = observers.kinds.find(e.object.keyOf_);
            if (kind != observers.kinds.end() && --kind->second == 0) observers.kinds.erase(kind);
        }
        if (observers.everyObject.empty() && observers.byObject.empty()) byName_.erase(named);
    }
    if (e.owner) {
        auto owned = byOwner_.find(e.owner);
        if (owned != byOwner_.end()) {
            owned->second.erase(token);
            if (owned->second.empty()) byOwner_.erase(owned);
        }
    }
    dropped.push_back(std::move(e.block));
    entries_.erase(it);
}

void NotificationCenter::removeObserver(Token token) {
    std::vector<std::shared_ptr<Block>> dropped;
    // dropped is declared before the guard, so the removed blocks are destroyed after the lock is
    // released.
    RecursiveMutexLock g(mutex_);
    removeEntry(token, dropped);
}

void NotificationCenter::removeObserver(const void* owner) {
    if (!owner) return;
    std::vector<std::shared_ptr<Block>> dropped;
    RecursiveMutexLock g(mutex_);
    auto owned = byOwner_.find(owner);
    if (owned == byOwner_.end()) return;
    // Copied because removeEntry erases tokens from this owner's set, and may erase the set
    // itself, while it is being walked.
    const std::set<Token> tokens = owned->second;
    for (Token t : tokens) removeEntry(t, dropped);
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    if (!owner) return;
    std::vector<std::shared_ptr<Block>> dropped;
    RecursiveMutexLock g(mutex_);
    auto owned = byOwner_.find(owner);
    if (owned == byOwner_.end()) return;
    std::vector<Token> tokens;
    for (Token t : owned->second) {
        auto it = entries_.find(t);
        if (it != entries_.end() && it->second.name == name) tokens.push_back(t);
    }
    for (Token t : tokens) removeEntry(t, dropped);
}

void NotificationCenter::collect(const std::string& name, const std::any& object, std::vector<Token>& out) const {
    auto named = byName_.find(name);
    if (named == byName_.end()) return;
    const auto& observers = named->second;
    out.insert(out.end(), observers.everyObject.begin(), observers.everyObject.end());
    for (const auto& [keyOf, count] : observers.kinds) {
        // A key function returns nothing for an object of another kind, e.g. numberKey on a posted
        // shared_ptr, so those observers are skipped.
        auto key = keyOf(object);
        if (!key) continue;
        auto same = observers.byObject.find({keyOf, *key});
        if (same != observers.byObject.end()) out.insert(out.end(), same->second.begin(), same->second.end());
    }
}

void NotificationCenter::post(const Notification& n) {
    std::vector<std::pair<Token, std::shared_ptr<Block>>> targets;
    {
        RecursiveMutexLock g(mutex_);
        if (recording_) posted_.push_back(n);
        std::vector<Token> tokens;
        collect(n.name, n.object, tokens);
        // Observers of every name are registered under the empty name; this lookup is skipped when
        // the post itself has the empty name, since it would collect the same tokens twice.
        if (!n.name.empty()) collect(std::string(), n.object, tokens);
        // Registration order across the name's and every name's observers.
        std::sort(tokens.begin(), tokens.end());
        targets.reserve(tokens.size());
        // Holding the block's shared_ptr keeps it alive for this post even if its observer is
        // removed before its turn.
        for (Token t : tokens) targets.emplace_back(t, entries_.at(t).block);
    }
    for (auto& target : targets) {
        bool stillThere;
        {
            RecursiveMutexLock g(mutex_);
            stillThere = entries_.count(target.first) != 0;
        }
        // Called with the lock released so the block may add or remove observers; an empty block
        // is skipped.
        if (stillThere && *target.second) (*target.second)(n);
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
    // Turning recording off also drops the record, releasing the posted objects it kept.
    if (!on) posted_.clear();
}

void NotificationCenter::clearPosted() {
    RecursiveMutexLock g(mutex_);
    posted_.clear();
}

void NotificationCenter::reset() {
    std::map<Token, Entry> dropped;
    RecursiveMutexLock g(mutex_);
    // Entries move into a local declared before the guard, so their blocks are destroyed after the
    // lock is released; recording_ is left as it was.
    dropped.swap(entries_);
    byName_.clear();
    byOwner_.clear();
    posted_.clear();
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    RecursiveMutexLock g(mutex_);
    auto named = byName_.find(name);
    if (named == byName_.end()) return 0;
    std::size_t n = named->second.everyObject.size();
    for (const auto& [object, tokens] : named->second.byObject) n += tokens.size();
    return n;
}

}  // namespace platform

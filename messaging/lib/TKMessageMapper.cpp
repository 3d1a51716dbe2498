/*
 * Keeps the process-wide name-to-class table behind one mutex and builds contents from it;
 * look-ups by name return pointers into the table, and building an instance runs outside the lock.
 */
#include "messaging/lib/TKMessageMapper.h"

TKMessageMapper& TKMessageMapper::sharedMapper() {
    static TKMessageMapper mapper;
    return mapper;
}

bool TKMessageMapper::registerMessageType(const TKContentClass& contentClass, const std::string& identifier) {
    // An empty name is rejected before locking; a duplicate name is rejected by emplace, which
    // keeps the existing entry.
    if (identifier.empty()) return false;
    platform::MutexLock lock(mutex_);
    return messageTypeIdentifierMapping_.emplace(identifier, contentClass).second;
}

const TKContentClass* TKMessageMapper::messageClassWithTypeIdenfifier(const std::string& identifier) const {
    platform::MutexLock lock(mutex_);
    auto it = messageTypeIdentifierMapping_.find(identifier);
    // Map nodes are never erased, so the pointer outlives the lock.
    return it == messageTypeIdentifierMapping_.end() ? nullptr : &it->second;
}

std::optional<std::string> TKMessageMapper::messageTypeIdentifierForClass(const TKContentClass& contentClass) const {
    platform::MutexLock lock(mutex_);
    // A linear scan comparing class names, so when one class has two names the lexicographically
    // smallest wins, e.g. "A:Msg" before "TK:TxtMsg".
    for (const auto& [name, registered] : messageTypeIdentifierMapping_) {
        if (registered.className == contentClass.className) return name;
    }
    return std::nullopt;
}

std::shared_ptr<TKMessageContent> TKMessageMapper::messageContentWithTypeIdentifier(const std::string& identifier,
                                                                                    const TKData& data) const {
    return messageContentWithClass(messageClassWithTypeIdenfifier(identifier), data);
}

std::shared_ptr<TKMessageContent> TKMessageMapper::messageContentWithClass(const TKContentClass* contentClass,
                                                                           const TKData& data) {
    if (!contentClass || !contentClass->create) return nullptr;
    auto content = contentClass->create();
    // The body is passed as it is, even when absent; a class with adoptsCoding false gets a bare
    // instance.
    if (content && contentClass->adoptsCoding) content->decodeWithData(data);
    return content;
}

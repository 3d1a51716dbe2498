// The process-wide registry of content classes: object name to class.
//
// Names are only added: the first class registered under a name keeps it for
// the life of the process. The registry turns an object name and a body back
// into a content (used for stored and received messages) and a class back
// into its name (used when a message is created for sending).
//
// Thread contract: every operation may be called from any thread;
// registrations (main thread) and look-ups (receive thread) are serialised
// by the registry's own lock. Returned class pointers stay valid for the life
// of the process.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "messaging/lib/TKMessageContent.h"
#include "platform/ThreadSafety.h"

class TKMessageMapper {
public:
    static TKMessageMapper& sharedMapper();

    TKMessageMapper(const TKMessageMapper&) = delete;
    TKMessageMapper& operator=(const TKMessageMapper&) = delete;

    // False, changing nothing, when `identifier` is empty or already mapped.
    bool registerMessageType(const TKContentClass& contentClass, const std::string& identifier);
    // The class registered under `identifier`, or nullptr.
    const TKContentClass* messageClassWithTypeIdenfifier(const std::string& identifier) const;
    // The first name whose class has the class name of `contentClass`.
    std::optional<std::string> messageTypeIdentifierForClass(const TKContentClass& contentClass) const;
    // A content decoded from `data`; nothing for an unregistered name.
    std::shared_ptr<TKMessageContent> messageContentWithTypeIdentifier(const std::string& identifier,
                                                                       const TKData& data) const;
    // A new instance of the class, filled from `data` when the class adopts
    // TKMessageCoding; nothing for no class.
    static std::shared_ptr<TKMessageContent> messageContentWithClass(const TKContentClass* contentClass,
                                                                     const TKData& data);

private:
    TKMessageMapper() = default;

    mutable platform::Mutex mutex_;
    std::map<std::string, TKContentClass> messageTypeIdentifierMapping_ GUARDED_BY(mutex_);
};

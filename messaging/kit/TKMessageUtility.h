// The one-line text of a message content (second line of the conversation
// rows, the discussion notices in a chat, the kit's local notification), and
// which received contents are announced to the screens at all.
//
// Kinds are told by exact class, never by subclass. Names in discussion
// notices come from the application's user-info provider, asked
// synchronously; the signed-in user is "您".
//
// Thread contract: stateless; any thread (it calls the provider on the
// caller's thread).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "messaging/lib/TKMessageContent.h"

class TKMessageUtility {
public:
    // Nothing for contents that have no one-line text.
    static std::optional<std::string> localizedDescription(const std::shared_ptr<TKMessageContent>& content);
    // True for the text, image, voice, rich-content, location, discussion,
    // information and the three call contents.
    static bool isImpTheMessage(const std::shared_ptr<TKMessageContent>& content);
    // True when the content's class is exactly T.
    template <class T>
    static bool isExactly(const std::shared_ptr<TKMessageContent>& content) {
        if (!content) return false;
        const TKMessageContent& c = *content;
        return typeid(c) == typeid(T);
    }
};

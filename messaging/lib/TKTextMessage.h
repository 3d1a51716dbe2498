// A text message ("TK:TxtMsg", stored and counted as unread).
// Body: {"content": text, "extra": text}; no body without a text.
// Thread contract: a plain value; one thread at a time.
#pragma once

#include "messaging/lib/TKMessageContent.h"

class TKTextMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    static std::shared_ptr<TKTextMessage> messageWithContent(std::optional<std::string> content);

    TKData encode() const override;
    void decodeWithData(const TKData& data) override;

    std::optional<std::string> content;
    std::optional<std::string> extra;
};

// Contents that are neither stored nor counted (flag 0):
//   TKStatusMessage     "TK:StatusMessage": no body; a received body is kept
//                       in rawJSONData. The call screen sends one as a probe.
//   TKIsTypingStatusMessage: an empty subclass, never registered.
//   TKHandShakeMessage  "TK:HsMsg": no body; a received body is ignored. The
//                       kit sends one when a customer-service chat opens.
//   TKSuspendMessage    "TK:SpMsg": no body; a received body is ignored.
// Thread contract: plain values; one thread at a time.
#pragma once

#include "messaging/lib/TKMessageContent.h"

class TKStatusMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()
};

class TKIsTypingStatusMessage : public TKStatusMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
};

class TKHandShakeMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()
    void decodeWithData(const TKData&) override {}
};

class TKSuspendMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()
    void decodeWithData(const TKData&) override {}
};

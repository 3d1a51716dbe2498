// A voice message ("TK:VcMsg", stored and counted as unread).
// Body: {"content": base64 of the AMR-NB file made from wavAudioData ("" when
// none can be made), "duration": whole seconds (number), "extra"}.
// wavAudioData holds the recorder's file (CAF, 8 kHz mono 16-bit) for an
// outgoing message and the converted WAV file for a decoded one.
// Thread contract: a plain value; one thread at a time.
#pragma once

#include "messaging/lib/TKMessageContent.h"

class TKVoiceMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    static std::shared_ptr<TKVoiceMessage> messageWithAudio(TKData wavAudioData, std::int64_t duration);

    TKData encode() const override;
    void decodeWithData(const TKData& data) override;

    TKData wavAudioData;
    std::int64_t duration = 0;
    std::optional<std::string> extra;
};

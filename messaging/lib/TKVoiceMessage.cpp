/*
 * Encodes voice messages by converting the WAV data to AMR through the shared converter and
 * putting the base64 text into JSON with duration and extra. Decoding reverses the path: strict
 * base64 decoding, then AMR to WAV through the same converter.
 */
#include "messaging/lib/TKVoiceMessage.h"

#include "messaging/lib/AmrDataConverter.h"
#include "messaging/lib/detail/Base64.h"
#include "messaging/lib/detail/ContentJson.h"
#include "platform/Json.h"

TK_CONTENT_CLASS_DEFINE(TKVoiceMessage, "TK:VcMsg", TKPersistentStore | TKPersistentCount)

std::shared_ptr<TKVoiceMessage> TKVoiceMessage::messageWithAudio(TKData wavAudioData, std::int64_t duration) {
    auto message = std::make_shared<TKVoiceMessage>();
    message->wavAudioData = std::move(wavAudioData);
    message->duration = duration;
    return message;
}

TKData TKVoiceMessage::encode() const {
    auto amr = AmrDataConverter::shareAmrDataConverter().EncodeWAVEToAMR(wavAudioData, 1, 16);
    platform::Json body = platform::Json::object();
    // A failed conversion still writes the key, as an empty text.
    body["content"] = amr ? tkdetail::base64Encode(*amr) : std::string();
    body["duration"] = duration;
    tkdetail::putText(body, "extra", extra);
    return platform::toJsonText(body);
}

void TKVoiceMessage::decodeWithData(const TKData& data) {
    auto body = tkdetail::parseBody(data);
    if (!body) return;
    // Clearing first means a missing or undecodable "content" leaves no audio instead of the
    // previous audio.
    wavAudioData.reset();
    if (auto amr = tkdetail::base64DecodeStrict(platform::jString(*body, "content"))) {
        wavAudioData = AmrDataConverter::shareAmrDataConverter().DecodeAMRToWAVE(*amr);
    }
    // Duration and extra are read even when the audio could not be decoded.
    duration = platform::jInt(*body, "duration");
    extra = platform::jOptString(*body, "extra");
}

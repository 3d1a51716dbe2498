// Fuzzes the decoding of a received message body by the content classes
// (text, image with its base64 thumbnail, voice, location, rich content,
// notifications, status and call contents) through the type registry: the
// first byte picks the class, the rest is the body. A decoded content is
// encoded again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKMessageContent.h"
#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKStatusMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TKContentClass* const kClasses[] = {
        &TKTextMessage::contentClass(),
        &TKImageMessage::contentClass(),
        &TKVoiceMessage::contentClass(),
        &TKLocationMessage::contentClass(),
        &TKRichContentMessage::contentClass(),
        &TKDiscussionNotification::contentClass(),
        &TKContactNotificationMessage::contentClass(),
        &TKGroupNotificationMessage::contentClass(),
        &TKInformationNotificationMessage::contentClass(),
        &TKCommandNotificationMessage::contentClass(),
        &TKProfileNotificationMessage::contentClass(),
        &TKStatusMessage::contentClass(),
        &TKIsTypingStatusMessage::contentClass(),
        &TKHandShakeMessage::contentClass(),
        &TKSuspendMessage::contentClass(),
        &TKVoipCallMessage::contentClass(),
        &TKVoipAcceptMessage::contentClass(),
        &TKVoipFinishMessage::contentClass(),
    };
    if (size == 0) return 0;
    const auto* klass = kClasses[data[0] % (sizeof kClasses / sizeof kClasses[0])];
    TKData body = std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto content = TKMessageMapper::messageContentWithClass(klass, body);
    if (content) content->encode();
    return 0;
}

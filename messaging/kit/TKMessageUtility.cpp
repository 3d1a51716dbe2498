/*
 * Turns a message content into one line of text, choosing by exact class so that a subclass
 * matches none of the listed kinds. Discussion notices are made into full sentences by
 * discussionSentence, which takes names from providerName and reads the id list in the notice's
 * extension through trim and splitComma. isImpTheMessage is a separate yes-or-no list of kinds and
 * shares no state with the description path.
 */
#include "messaging/kit/TKMessageUtility.h"

#include <typeinfo>
#include <vector>

#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"

namespace {

// The name the provider gives for `userId` right now, if any.
std::optional<std::string> providerName(const std::string& userId) {
    // Stays empty when the provider gives a null user. Only an answer delivered during the call
    // itself is used.
    std::optional<std::string> name;
    TKKitDataCenter::getUserInfoFromProviderWithUserId(userId, [&](std::shared_ptr<TKUserInfo> user) {
        if (user) name = user->name();
    });
    return name;
}

// Strips spaces, tabs and line breaks from both ends, so "  u1,u2\n" becomes "u1,u2". A string
// made only of blanks gives an empty string.
std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    auto b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Keeps every piece, including empty ones, so "a,b," gives three pieces: "a", "b" and an empty
// one.
std::vector<std::string> splitComma(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto comma = s.find(',', start);
        out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::optional<std::string> discussionSentence(const TKDiscussionNotification& notice) {
    auto center = TKKitDataCenter::shareData();
    std::string me = center->currentUserId();
    std::string operatorId = notice.operatorId.value_or("");

    // The operator: the provider's name, else the signed-in user's own name or
    // "您"; an unknown person is shown by the id.
    std::optional<std::string> operatorName = providerName(operatorId);
    // The signed-in user's own name is used only when a main user is set and is the operator. With
    // a main user set, any other unnamed operator stays unnamed, and "您" is used only when there
    // is no main user.
    if (!operatorName) {
        if (center->mainUser)
            operatorName = operatorId == me ? std::optional(center->mainUser->name()) : std::nullopt;
        else if (!me.empty() && me == operatorId)
            operatorName = "您";
    }
    std::string actor = operatorName.value_or(operatorId);

    std::string target;
    // Only invite (1) and remove (4) use a target. A single id is named; a list such as "u1,u2,u3"
    // becomes "3位成员".
    if ((notice.type == 1 || notice.type == 4) && notice.extension) {
        auto ids = splitComma(trim(*notice.extension));
        if (ids.size() == 1) {
            auto name = providerName(ids[0]);
            if (!me.empty() && ids[0] == me) name = "您";
            target = name.value_or(ids[0]);
        } else {
            target = std::to_string(ids.size()) + "位成员";
        }
    }
    // Types 2, 3 and 5 ignore the target. Type 3 quotes the extension as given, without trimming.
    // Any other type gives nothing.
    switch (notice.type) {
        case 1:
            return actor + "邀请" + target + "加入了讨论组";
        case 2:
            return actor + "退出了讨论组";
        case 3:
            return actor + "修改讨论组为\"" + notice.extension.value_or("") + "\"";
        case 4:
            return target + "被" + actor + "移出了讨论组";
        case 5:
            // Only the exact extension "1" reads as closed. Any other value, or no extension at
            // all, reads as opened.
            return actor + (notice.extension == "1" ? "关闭" : "开启") + "了成员邀请";
        default:
            return std::nullopt;
    }
}

}  // namespace

// A null content, or a kind not listed here, gives nothing. A text or information notice with no
// text gives an empty line rather than nothing.
std::optional<std::string> TKMessageUtility::localizedDescription(const std::shared_ptr<TKMessageContent>& content) {
    if (!content) return std::nullopt;
    if (isExactly<TKImageMessage>(content)) return "［图片］";
    if (isExactly<TKTextMessage>(content))
        return std::static_pointer_cast<TKTextMessage>(content)->content.value_or("");
    if (isExactly<TKVoiceMessage>(content)) return "［语音］";
    if (isExactly<TKRichContentMessage>(content)) return " [图文] ";
    if (isExactly<TKVoipCallMessage>(content)) return "［语音通话] ";
    if (isExactly<TKVoipFinishMessage>(content)) return "［语音结束] ";
    if (isExactly<TKLocationMessage>(content)) return " [位置] ";
    if (isExactly<TKInformationNotificationMessage>(content))
        return std::static_pointer_cast<TKInformationNotificationMessage>(content)->message.value_or("");
    if (isExactly<TKDiscussionNotification>(content))
        return discussionSentence(*std::static_pointer_cast<TKDiscussionNotification>(content));
    return std::nullopt;
}

// A null content gives false. The accept-call content passes here, although localizedDescription
// gives it no text.
bool TKMessageUtility::isImpTheMessage(const std::shared_ptr<TKMessageContent>& content) {
    return isExactly<TKImageMessage>(content) || isExactly<TKTextMessage>(content) ||
           isExactly<TKVoiceMessage>(content) || isExactly<TKRichContentMessage>(content) ||
           isExactly<TKDiscussionNotification>(content) || isExactly<TKLocationMessage>(content) ||
           isExactly<TKVoipCallMessage>(content) || isExactly<TKVoipAcceptMessage>(content) ||
           isExactly<TKVoipFinishMessage>(content) || isExactly<TKInformationNotificationMessage>(content);
}

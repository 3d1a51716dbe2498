// Stand-in for the core's user-info entry until the user commands are in
// this tree: answers from the store only. The core's definition, once linked,
// replaces this weak one.
#include "protocol-stack/tksdk/TkSocialEntries.h"
#include "protocol-stack/tksdk/TokaloClient.h"

__attribute__((weak)) void GetUserInfo(const char* userId, UserInfoListener* listener, int) {
    TokaloClient* client = TokaloClient::Instance();
    if (!client || !listener) return;
    CUserRecord record;
    if (userId && client->Store().GetUserInfo(std::string(userId), &record) && !record.name.empty() &&
        !record.portraitUrl.empty()) {
        listener->OnResponse(record.userId.c_str(), record.name.c_str(), record.portraitUrl.c_str());
        return;
    }
    listener->OnError(tk_code::kNoPayload);
}

/*
 * Gives each call a new user name from the static counter (unread-user-1, then unread-user-2, …)
 * and saves `count` messages there, message i with content "m<i>" and the value 1000 + i in its
 * last two arguments.
 */
#include "support/UnreadMessages.h"

#include <string>

#include "protocol-stack/tksdk/CStorage.h"

namespace testsupport {

void useMessagingStoreWithUnread(std::int32_t count) {
    static int users = 0;
    auto& store = CStorage::GetInstance();
    store.Open("", "unread-user-" + std::to_string(++users));
    for (std::int32_t i = 0; i < count; ++i)
        store.SaveMessage("teacher", 1, std::string("TK:TxtMsg"), std::string("teacher"),
                          std::string("{\"content\":\"m" + std::to_string(i) + "\"}"), std::nullopt, 1, 0, 30, 1000 + i,
                          1000 + i);
}

}  // namespace testsupport

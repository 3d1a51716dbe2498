// Opens a fresh in-memory messaging store (CStorage::GetInstance()) for a
// new user and puts `count` unread incoming messages in it, so the chat
// kit's unread count reads `count`. Main thread of a test only.
#pragma once

#include <cstdint>

namespace testsupport {

void useMessagingStoreWithUnread(std::int32_t count);

}  // namespace testsupport

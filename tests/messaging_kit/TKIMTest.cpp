#include "messaging/kit/TKIM.h"

#include <gtest/gtest.h>

#include "support/UnreadMessages.h"

namespace {

TEST(TKIMTest, InitialisationKeepsTheKeyAndTheTokenGivenLater) {
    TKIM::initWithAppKey("abcdefgh12345", std::nullopt);
    auto kit = TKIM::sharedTKIM();
    EXPECT_EQ(kit, TKIM::sharedTKIM());
    EXPECT_TRUE(kit->isInitialized());
    EXPECT_EQ(kit->appKey(), "abcdefgh12345");
    EXPECT_EQ(kit->deviceToken(), std::nullopt);

    kit->setDeviceToken(std::string("\x01\x02\xff", 3));
    EXPECT_EQ(kit->deviceToken(), std::string("\x01\x02\xff", 3));
}

TEST(TKIMTest, TotalUnreadCountReadsTheSignedInUsersStore) {
    auto kit = TKIM::sharedTKIM();
    testsupport::useMessagingStoreWithUnread(3);
    EXPECT_EQ(kit->getTotalUnreadCount(), 3);
    testsupport::useMessagingStoreWithUnread(0);
    EXPECT_EQ(kit->getTotalUnreadCount(), 0);
}

}  // namespace

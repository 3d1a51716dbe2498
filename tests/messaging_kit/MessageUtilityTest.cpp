/*
 * Checks several kit utilities: the one-line text for each message content and whether the content
 * counts as important, the message time texts, and which image names resolve to an image. The
 * fixture installs a provider that knows three users and signs in as PN1. Discussion notices
 * therefore name operators and members through the provider, and a notice that concerns PN1 reads
 * as "您". Setup and teardown both reset the shared data centre so that the provider and the
 * signed-in user do not outlive a test.
 */
#include "messaging/kit/TKMessageUtility.h"

#include <gtest/gtest.h>

#include "KitFixture.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKStatusMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "platform/Dates.h"
#include "support/PlatformFixture.h"

using kittest::Provider;

namespace {

class MessageUtilityTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        TKKitDataCenter::resetForTesting();
        provider->users = {{"PN1", "李妈妈"}, {"TR1", "王老师"}, {"PN2", "赵爸爸"}};
        TKKitDataCenter::setUserInfoProvider(provider);
        TKKitDataCenter::shareData()->setCurrentUserId("PN1");
    }
    void TearDown() override {
        TKKitDataCenter::resetForTesting();
        PlatformTest::TearDown();
    }
    std::shared_ptr<Provider> provider = std::make_shared<Provider>();
};

// An empty subclass: the table expects no text for it and marks it not important, so only the
// exact text class is handled as text.
class SubclassedText : public TKTextMessage {};

TEST_F(MessageUtilityTest, EveryContentTypeHasItsOneLineText) {
    // Builds a discussion notice from type, operator id and extension; the extension carries
    // member ids, a new name or an on/off flag, depending on the type.
    auto discussion = [](std::int64_t type, std::optional<std::string> op, std::optional<std::string> ext) {
        return TKDiscussionNotification::notificationWithType(type, std::move(op), std::move(ext));
    };
    struct Case {
        const char* name;
        std::shared_ptr<TKMessageContent> content;
        std::optional<std::string> text;
        bool important;
    } cases[] = {
        {"text", TKTextMessage::messageWithContent("明天交作业"), "明天交作业", true},
        {"image", std::make_shared<TKImageMessage>(), "［图片］", true},
        {"voice", std::make_shared<TKVoiceMessage>(), "［语音］", true},
        {"rich content", std::make_shared<TKRichContentMessage>(), " [图文] ", true},
        {"location", std::make_shared<TKLocationMessage>(), " [位置] ", true},
        {"call", std::make_shared<TKVoipCallMessage>(), "［语音通话] ", true},
        {"call finished", std::make_shared<TKVoipFinishMessage>(), "［语音结束] ", true},
        {"call accepted", std::make_shared<TKVoipAcceptMessage>(), std::nullopt, true},
        {"information", TKInformationNotificationMessage::notificationWithMessage("已拒收", std::nullopt), "已拒收",
         true},
        {"hand-shake", std::make_shared<TKHandShakeMessage>(), std::nullopt, false},
        {"contact notice", std::make_shared<TKContactNotificationMessage>(), std::nullopt, false},
        {"a subclass of the text", std::make_shared<SubclassedText>(), std::nullopt, false},
        {"nothing", nullptr, std::nullopt, false},
        {"invited one", discussion(1, "TR1", " PN2 "), "王老师邀请赵爸爸加入了讨论组", true},
        {"invited three", discussion(1, "TR1", "PN2,X,Y"), "王老师邀请3位成员加入了讨论组", true},
        {"left", discussion(2, "PN2", std::nullopt), "赵爸爸退出了讨论组", true},
        {"renamed", discussion(3, "TR1", " 家长会 "), "王老师修改讨论组为\" 家长会 \"", true},
        {"removed me", discussion(4, "TR1", "PN1"), "您被王老师移出了讨论组", true},
        {"invitations closed", discussion(5, "TR1", "1"), "王老师关闭了成员邀请", true},
        {"invitations opened", discussion(5, "TR1", "0"), "王老师开启了成员邀请", true},
        {"unknown notice", discussion(9, "TR1", "0"), std::nullopt, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TKMessageUtility::localizedDescription(c.content), c.text);
        // Both results are checked for every row, including the null content, which gives no text
        // and is not important.
        EXPECT_EQ(TKMessageUtility::isImpTheMessage(c.content), c.important);
    }
}

TEST_F(MessageUtilityTest, TheSignedInOperatorIsYouWhenTheProviderDoesNotKnowThem) {
    provider->users.clear();
    auto notice = TKDiscussionNotification::notificationWithType(2, "PN1", std::nullopt);
    // With the provider empty, the signed-in operator still reads as "您".
    EXPECT_EQ(TKMessageUtility::localizedDescription(notice), "您退出了讨论组");
    // An unknown operator is shown by the id.
    notice->operatorId = "TR9";
    EXPECT_EQ(TKMessageUtility::localizedDescription(notice), "TR9退出了讨论组");
}

TEST_F(MessageUtilityTest, TimeTextsTellTodayYesterdayAndEarlier) {
    // Fixes the time zone so that parsing and formatting agree on where each day begins.
    platform::setTimeZone("Asia/Shanghai");
    // 2026-12-12 10:00 in Shanghai.
    double nowDate = *platform::parseDate("2026-12-12 10:00", "yyyy-MM-dd HH:mm");
    clock_->set(nowDate);
    auto at = [](const char* text) {
        return static_cast<std::int64_t>(*platform::parseDate(text, "yyyy-MM-dd HH:mm"));
    };
    // Relative to 10:00: a time earlier the same day shows hours and minutes, the day before adds
    // "昨天", and two days back shows only the date.
    EXPECT_EQ(TKKitUtility::ConvertMessageTime(at("2026-12-12 08:05")), "08:05");
    EXPECT_EQ(TKKitUtility::ConvertMessageTime(at("2026-12-11 09:05")), "昨天 09:05");
    EXPECT_EQ(TKKitUtility::ConvertMessageTime(at("2026-12-10 23:59")), "2026-12-10");
    // The chat form shows the time alone for today, even at midnight, and date plus time for
    // earlier days.
    EXPECT_EQ(TKKitUtility::ConvertChatMessageTime(at("2026-12-12 00:00")), "00:00");
    EXPECT_EQ(TKKitUtility::ConvertChatMessageTime(at("2026-12-10 23:59")), "2026-12-10 23:59");
    EXPECT_TRUE(TKKitUtility::imageNamed("default_portrait"));
    EXPECT_FALSE(TKKitUtility::imageNamed("no_such_picture"));
    // Names are looked up among the kit's images: a name climbing out with "..", even from inside
    // the voip folder, finds nothing, while a plain subfolder path does.
    EXPECT_FALSE(TKKitUtility::imageNamed("../images/sizes"));
    EXPECT_TRUE(TKKitUtility::imageNamed("voip/end_btn_normal"));  // the call screens' folder
    EXPECT_FALSE(TKKitUtility::imageNamed("voip/../../images/sizes"));
    // An absolute path is refused even when it points at an image that exists.
    EXPECT_FALSE(TKKitUtility::imageNamed(platform::AppHome::resources() + "/Tokalo.bundle/default_portrait"));
}

}  // namespace

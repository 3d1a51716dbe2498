/*
 * Tests the kit's shared data centre in three areas. It keeps one chat screen per target and
 * conversation type. User, group and friend lookups go through the application's providers, and
 * each caller's completion is answered once. Voice playback sends its audio route after the
 * proximity sensor, at most once per second. Each test resets the shared centre both before and
 * after, so providers and players set in one test never reach the next. Time moves only through
 * the fixture's clock, and the sensor, audio session and player are driven through their simulate
 * calls.
 */
#include "messaging/kit/TKKitDataCenter.h"

#include <gtest/gtest.h>

#include <thread>

#include "messaging/kit/TKChatViewController.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/ProximitySensor.h"
#include "platform/services/SystemSound.h"
#include "support/ScreenDriver.h"

using platform::AudioSession;
using platform::ProximitySensor;

namespace {

// Resets the shared data centre around every test, since shareData always hands out the same
// instance.
class KitDataCenterTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        TKKitDataCenter::resetForTesting();
    }
    void TearDown() override {
        TKKitDataCenter::resetForTesting();
        ScreenTest::TearDown();
    }
    // Builds an unshown chat screen keyed by target id and conversation type.
    static std::shared_ptr<TKChatViewController> chat(const std::string& target, std::uint64_t type) {
        auto c = std::make_shared<TKChatViewController>();
        c->currentTarget = target;
        c->conversationType = type;
        return c;
    }
    // A WAV file of `n` silent samples.
    static std::string wav(int n) {
        // The RIFF and WAVE tags, with zeroed size and format fields, followed by two zero bytes
        // per sample; wav(100) therefore carries 200 bytes of samples after the header.
        std::string data = "RIFF" + std::string(4, '\0') + "WAVE" + std::string(32, '\0') + std::string(2 * n, '\0');
        return data;
    }
};

TEST_F(KitDataCenterTest, OneChatScreenPerConversationIsFoundAndIdleOnesAreDropped) {
    auto center = TKKitDataCenter::shareData();
    EXPECT_EQ(center, TKKitDataCenter::shareData());
    // a and b share the key bob/1; g differs only by type.
    auto a = chat("bob", 1), b = chat("bob", 1), g = chat("bob", 3);
    center->addConversationController(a);
    center->addConversationController(b);
    center->addConversationController(g);
    // With two screens for one key, the one added first is the one found.
    EXPECT_EQ(center->getConversationController("bob", 1), a);
    EXPECT_EQ(center->getConversationController("bob", 3), g);
    EXPECT_EQ(center->getConversationController("bob", 2), nullptr);
    EXPECT_EQ(center->getConversationController("carol", 1), nullptr);
    // None of the three screens is ever shown, and the test expects every one of them to be
    // dropped.
    center->removeInactiveController();
    EXPECT_TRUE(center->conversationControllerList.empty());
}

TEST_F(KitDataCenterTest, WithoutProvidersEachCallerIsAnsweredOnceWithNothingAndProvidersAreAskedEveryTime) {
    int users = 0, groups = 0;
    // Without a provider each completion still runs, once and with nullptr, before the call
    // returns, as the counters checked right after show.
    TKKitDataCenter::getUserInfoFromProviderWithUserId("bob", [&](std::shared_ptr<TKUserInfo> user) {
        EXPECT_EQ(user, nullptr);
        ++users;
    });
    TKKitDataCenter::getGroupInfoWithGroupId("g1", [&](std::shared_ptr<TKGroup> group) {
        EXPECT_EQ(group, nullptr);
        ++groups;
    });
    EXPECT_EQ(users, 1);
    EXPECT_EQ(groups, 1);
    EXPECT_TRUE(TKKitDataCenter::shareData()->friendList().empty());

    class Friends : public TKIMFriendsFetcherDelegate {
    public:
        int asked = 0;
        std::vector<std::shared_ptr<TKUserInfo>> getFriends() override {
            ++asked;
            return {TKUserInfo::initWithUserId("TR1", "王老师", "")};
        }
    };
    auto friends = std::make_shared<Friends>();
    TKKitDataCenter::setFriendsProvider(friends);
    // Calling friendList twice, here and on the next line, asks the provider twice, so the list is
    // fetched anew on every call rather than kept.
    EXPECT_EQ(TKKitDataCenter::shareData()->friendList().size(), 1u);
    EXPECT_EQ(TKKitDataCenter::shareData()->friendList()[0]->name(), "王老师");
    EXPECT_EQ(friends->asked, 2);

    TKKitUserInfo row{"TR1", "王老师", "http://p", "WANGLAOSHI", nullptr};
    // The description prints id, name, the uppercase field and then the portrait, one per line
    // between braces; that is not the order of the fields in the initialiser.
    EXPECT_EQ(row.description(), "{\nTR1\n王老师\nWANGLAOSHI\nhttp://p\n}");
}

// A provider's completion answers once: a second call is ignored, and one the
// provider lets go of uncalled (later, on another thread) answers with nothing.
TEST_F(KitDataCenterTest, AProvidersCompletionAnswersExactlyOnce) {
    class Provider : public TKIMUserInfoFetcherDelegagte, public TKIMGroupInfoFetcherDelegate {
    public:
        // Once and Twice call the completion inline; Dropped destroys it uncalled on another
        // thread; Kept holds it for the test to call later.
        enum class Way { Once, Twice, Dropped, Kept } way = Way::Once;
        UserCompletion kept;
        void getUserInfoWithUserId(const std::string& userId, UserCompletion completion) override {
            auto user = TKUserInfo::initWithUserId(userId, "Bob", "");
            switch (way) {
                case Way::Twice:
                    completion(user);
                    completion(nullptr);
                    break;
                case Way::Once:
                    completion(user);
                    break;
                case Way::Dropped:
                    // The completion is moved into a lambda that is destroyed when the thread
                    // ends, without ever being called. The table expects "(nothing)", so letting
                    // go of an uncalled completion answers nullptr.
                    std::thread([c = std::move(completion)] {}).join();
                    break;
                case Way::Kept:
                    kept = std::move(completion);
                    break;
            }
        }
        void getGroupInfoWithGroupId(const std::string& groupId, GroupCompletion completion) override {
            completion(TKGroup::initWithGroupId(groupId, "One", ""));
            // The second call, with nullptr, is expected to be ignored: the group list ends with
            // only "One".
            completion(nullptr);
        }
    };
    auto provider = std::make_shared<Provider>();
    TKKitDataCenter::setUserInfoProvider(provider);
    TKKitDataCenter::setGroupInfoProvider(provider);
    struct Case {
        Provider::Way way;
        std::vector<std::string> heard;
    } table[] = {
        {Provider::Way::Once, {"Bob"}},
        {Provider::Way::Twice, {"Bob"}},
        {Provider::Way::Dropped, {"(nothing)"}},
    };
    for (const Case& c : table) {
        provider->way = c.way;
        std::vector<std::string> heard;
        TKKitDataCenter::getUserInfoFromProviderWithUserId(
            "bob", [&](std::shared_ptr<TKUserInfo> u) { heard.push_back(u ? u->name() : "(nothing)"); });
        // The enum's number is printed so that a failing row can be told apart.
        EXPECT_EQ(heard, c.heard) << static_cast<int>(c.way);
    }
    provider->way = Provider::Way::Kept;
    std::vector<std::string> heard;
    TKKitDataCenter::getUserInfoFromProviderWithUserId(
        "bob", [&](std::shared_ptr<TKUserInfo> u) { heard.push_back(u ? u->name() : "(nothing)"); });
    // While the provider holds the completion, the caller has heard nothing yet.
    EXPECT_TRUE(heard.empty());
    provider->kept(TKUserInfo::initWithUserId("bob", "Bob", ""));
    provider->kept(nullptr);
    // Dropping the completion after it has already answered adds no second, nullptr answer.
    provider->kept = nullptr;
    EXPECT_EQ(heard, std::vector<std::string>{"Bob"});

    std::vector<std::string> groups;
    TKKitDataCenter::getGroupInfoWithGroupId(
        "g1", [&](std::shared_ptr<TKGroup> g) { groups.push_back(g ? g->groupName.value_or("") : "(nothing)"); });
    EXPECT_EQ(groups, std::vector<std::string>{"One"});
}

TEST_F(KitDataCenterTest, VoicePlaysOnTheLoudspeakerAndTheRouteFollowsTheSensorOncePerSecond) {
    auto center = TKKitDataCenter::shareData();
    // Data that is not a sound fails to play.
    EXPECT_FALSE(center->playAudio("not a sound", {}));
    ASSERT_TRUE(center->audioPlayer);  // the failed player is kept
    EXPECT_TRUE(center->playAudio(wav(100), {}));
    EXPECT_TRUE(center->audioPlayer->isPlaying());
    // Playing turns on proximity monitoring and routes playback to the loudspeaker.
    EXPECT_TRUE(ProximitySensor::shared().monitoringEnabled());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::kCategoryPlayback);
    EXPECT_TRUE(AudioSession::shared().outputToSpeaker());

    // Three changes within a second: one route change, by the state at its end.
    auto& sensor = ProximitySensor::shared();
    // Trace: true at 0, false at 0.3, true at 0.6; advancing 0.5 s more reaches 1.1 s. Exactly one
    // category change is expected, made from the last state, true, which selects PlayAndRecord.
    sensor.simulateState(true);
    advance(0.3);
    sensor.simulateState(false);
    advance(0.3);
    sensor.simulateState(true);
    // Counts the audio session history entries that begin with "category:"; rfind with position 0
    // is a prefix test.
    auto categories = [] {
        int n = 0;
        for (auto& h : AudioSession::shared().history()) n += h.rfind("category:", 0) == 0;
        return n;
    };
    int before = categories();
    advance(0.5);
    EXPECT_EQ(categories(), before + 1);
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::kCategoryPlayAndRecord);

    // Stopping forgets a playing player; a finished one stays until the next.
    center->stopPlayAudio();
    EXPECT_FALSE(center->audioPlayer);
    EXPECT_TRUE(center->playAudio(wav(10), {}));
    auto finished = center->audioPlayer;
    // Once the player has finished, stopPlayAudio leaves it in place.
    finished->simulateFinish();
    center->stopPlayAudio();
    EXPECT_EQ(center->audioPlayer, finished);

    // After monitoring ends the sensor no longer moves the route.
    TKKitDataCenter::disableProximityMonitoring();
    before = categories();
    sensor.simulateState(false);
    // Two whole seconds pass with a changed sensor state, and no category change is expected.
    advance(2);
    EXPECT_EQ(categories(), before);
}

}  // namespace

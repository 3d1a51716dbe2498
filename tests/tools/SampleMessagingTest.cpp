// The sample back end's messaging service, through the messaging library's
// object API over 127.0.0.1: the parent logs in with the sample token, finds
// the class teacher's welcome and hears an answer to a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/AppHome.h"
#include "support/IMClientFixture.h"
#include "tools/SampleBackend.h"

namespace {

// Each test gets its own sample back end and messaging client: SetUp loads the default sample
// data, starts the back end and its messaging service with 0 as the port, and points the client's
// navigation at the back end's navigation URL. Any failed ASSERT here ends the test before its
// body runs.
class SampleMessagingTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath()));
        ASSERT_TRUE(backend.start(0));
        ASSERT_TRUE(backend.startMessaging(0));
        imtest::startClient(platform::AppHome::documents(), "[url]\nnav=" + backend.messaging().naviURL() + "\n");
    }
    // Stops the client before the back end, so the client is not left talking to a service that
    // has already gone.
    void TearDown() override {
        imtest::stopClient();
        backend.stop();
        PlatformTest::TearDown();
    }
    // Pacing in the client follows the test clock, so each of up to 200 rounds moves it 0.05 s (10
    // s of clock in all) and sleeps 5 ms for the transport thread. After that, it waits up to 2 s
    // more without moving the clock.
    bool tickUntil(const std::function<bool()>& cond) {
        for (int i = 0; i < 200; ++i) {
            if (cond()) return true;
            advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return testsupport::eventually(cond, 2);
    }
    // The private texts received, "sender:text".
    std::vector<std::shared_ptr<TKMessage>> received(std::uint64_t type) {
        // Filters every recorded message by conversation type. The tests use 1 for the one-to-one
        // conversation with the teacher and 3 for the class groups. The list keeps arrival order,
        // so index 0 of type 1 is the welcome.
        std::vector<std::shared_ptr<TKMessage>> out;
        for (auto& [m, left] : rec->read(&imtest::Recorder::received))
            if (m->conversationType == type) out.push_back(m);
        return out;
    }
    // The delegate is set before connecting so that messages delivered as the connection opens
    // reach the recorder. A failed ASSERT in this helper only returns from it, so the calling test
    // goes on.
    void connectParent() {
        TKIMClient::sharedTKIMClient().setReceiveMessageDelegate(rec, {});
        TKIMClient::connect("sample-token-p0001", rec);
        ASSERT_TRUE(tickUntil([&] { return !rec->read(&imtest::Recorder::connects).empty(); }));
        // The welcome and the two class groups' notices are paced on the
        // clock: the test ticks until all are in before it sends.
        ASSERT_TRUE(tickUntil([&] { return rec->read(&imtest::Recorder::received).size() == 3; }));
    }
    // Formats only type 1 messages as "sender:text". Non-text content shows as "sender:?", and a
    // text with no content shows as "sender:".
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto& [m, left] : rec->read(&imtest::Recorder::received)) {
            if (m->conversationType != 1) continue;
            auto t = std::dynamic_pointer_cast<TKTextMessage>(m->content);
            out.push_back(m->senderUserId + ":" + (t ? t->content.value_or("") : "?"));
        }
        return out;
    }

    SampleBackend backend;
    std::shared_ptr<imtest::Recorder> rec = std::make_shared<imtest::Recorder>();
};

TEST_F(SampleMessagingTest, TheParentFindsTheTeachersWelcomeAndEveryTextIsAnswered) {
    auto& client = TKIMClient::sharedTKIMClient();
    connectParent();
    // The sample token signs in as PN0001, and the recorder writes a successful connect as "ok:"
    // plus the user id.
    EXPECT_EQ(rec->read(&imtest::Recorder::connects)[0], "ok:PN0001");
    ASSERT_TRUE(tickUntil([&] { return texts().size() == 1; }));
    EXPECT_EQ(texts()[0], std::string("TR0001:") + SampleMessaging::kDefaultWelcome);

    client.sendMessage(1, "TR0001", TKTextMessage::messageWithContent("王老师好"), rec, {});
    ASSERT_TRUE(tickUntil([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts()[1], std::string("TR0001:") + SampleMessaging::kDefaultAcknowledgement);
    // Only the parent's own send is recorded here. Status 0 is a success, and the answer does not
    // count as a send.
    auto sends = rec->read(&imtest::Recorder::sends);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].status, 0);

    // The teachers carry their names for the user-info lookups. The answer
    // comes on the transport thread, and may come after a failed wait.
    struct Answer {
        std::mutex m;
        std::string name;
    };
    auto answer = std::make_shared<Answer>();
    auto hear = [answer](const std::string& name) {
        std::lock_guard<std::mutex> g(answer->m);
        answer->name = name;
    };
    auto name = [answer] {
        std::lock_guard<std::mutex> g(answer->m);
        return answer->name;
    };
    // A missing user gives "nil" and an error gives "error". Either way the name is no longer
    // empty, so the wait ends and the EXPECT shows which answer came.
    client.getUserInfo(
        "TR0001", [hear](std::shared_ptr<TKUserInfo> u) { hear(u ? u->name() : "nil"); },
        [hear](int32_t) { hear("error"); });
    ASSERT_TRUE(tickUntil([&] { return !name().empty(); }));
    EXPECT_EQ(name(), "王芳");
}

TEST_F(SampleMessagingTest, EachChildsClassGroupHasTheClassTeachersNotice) {
    connectParent();
    // There are two group notices, one for each child's class.
    ASSERT_TRUE(tickUntil([&] { return received(3).size() == 2; }));
    std::vector<std::string> groups;
    for (auto& m : received(3)) {
        auto t = std::dynamic_pointer_cast<TKTextMessage>(m->content);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->content.value_or(""), SampleMessaging::kGroupNotice);
        groups.push_back(m->targetId + ":" + m->senderUserId);
    }
    // The notices may arrive in either order, so the "group:sender" pairs are sorted before they
    // are compared.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::string>{"C0105:TR0002", "C0301:TR0001"}));
}

TEST_F(SampleMessagingTest, TheTeacherAnswersAPictureAVoiceAndALocationInKind) {
    connectParent();
    ASSERT_TRUE(tickUntil([&] { return texts().size() == 1; }));
    auto& client = TKIMClient::sharedTKIMClient();
    // One second of silence is sent as the voice. The answer checked below is a different
    // recording, two seconds long.
    client.sendMessage(1, "TR0001", TKVoiceMessage::messageWithAudio(std::string(16000, '\0'), 1), rec, {});
    // Index 0 is the welcome, so each answer takes the next index: 1 for voice, 2 for location and
    // 3 for picture.
    ASSERT_TRUE(tickUntil([&] { return received(1).size() == 2; }));
    auto voice = std::dynamic_pointer_cast<TKVoiceMessage>(received(1)[1]->content);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->duration, 2);
    ASSERT_TRUE(voice->wavAudioData);
    EXPECT_GT(voice->wavAudioData->size(), 30000u) << "two seconds of decoded samples";

    // The teacher answers with the school's own place and latitude, not the coordinates sent.
    client.sendMessage(1, "TR0001",
                       TKLocationMessage::messageWithLocationImage(nullptr, {-22.95, -43.21}, std::string("里约")), rec,
                       {});
    ASSERT_TRUE(tickUntil([&] { return received(1).size() == 3; }));
    auto place = std::dynamic_pointer_cast<TKLocationMessage>(received(1)[2]->content);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->locationName.value_or(""), SampleMessaging::kSchoolPlace);
    EXPECT_DOUBLE_EQ(place->location.latitude, SampleMessaging::kSchoolLatitude);
    EXPECT_TRUE(place->thumbnailImage);

    client.sendMessage(1, "TR0001", TKImageMessage::messageWithImage(imtest::picture(200, 100)), rec, {});
    ASSERT_TRUE(tickUntil([&] { return received(1).size() == 4; }));
    auto picture = std::dynamic_pointer_cast<TKImageMessage>(received(1)[3]->content);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->thumbnailImage);
    // The picture answer points into the back end's storage, and the three sends checked next
    // include the upload of the 200×100 picture.
    EXPECT_EQ(picture->imageUrl.value_or(""), backend.messaging().storageURL("/sample/picture.jpg"));
    auto sends = rec->read(&imtest::Recorder::sends);
    ASSERT_EQ(sends.size(), 3u);
    for (auto& s : sends) EXPECT_EQ(s.status, 0) << "the picture is uploaded to the sample storage";
}

}  // namespace

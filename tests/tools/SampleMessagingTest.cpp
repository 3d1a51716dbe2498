// The sample back end's messaging service, through the messaging library's
// object API over 127.0.0.1: the parent logs in with the sample token, finds
// the class teacher's welcome and hears an answer to a text.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "messaging/lib/TKTextMessage.h"
#include "platform/AppHome.h"
#include "support/IMClientFixture.h"
#include "tools/SampleBackend.h"

namespace {

class SampleMessagingTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath()));
        ASSERT_TRUE(backend.start(0));
        ASSERT_TRUE(backend.startMessaging(0));
        imtest::startClient(platform::AppHome::documents(), "[url]\nnav=" + backend.messaging().naviURL() + "\n");
    }
    void TearDown() override {
        imtest::stopClient();
        backend.stop();
        PlatformTest::TearDown();
    }
    bool tickUntil(const std::function<bool()>& cond) {
        for (int i = 0; i < 200; ++i) {
            if (cond()) return true;
            advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return testsupport::eventually(cond, 2);
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto& [m, left] : rec->read(&imtest::Recorder::received)) {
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
    client.setReceiveMessageDelegate(rec, {});
    TKIMClient::connect("sample-token-p0001", rec);
    ASSERT_TRUE(tickUntil([&] { return !rec->read(&imtest::Recorder::connects).empty(); }));
    EXPECT_EQ(rec->read(&imtest::Recorder::connects)[0], "ok:PN0001");
    ASSERT_TRUE(tickUntil([&] { return texts().size() == 1; }));
    EXPECT_EQ(texts()[0], std::string("TR0001:") + SampleMessaging::kDefaultWelcome);

    client.sendMessage(1, "TR0001", TKTextMessage::messageWithContent("王老师好"), rec, {});
    ASSERT_TRUE(tickUntil([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts()[1], std::string("TR0001:") + SampleMessaging::kDefaultAcknowledgement);
    auto sends = rec->read(&imtest::Recorder::sends);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].status, 0);

    // The teachers carry their names for the user-info lookups.
    std::string name;
    client.getUserInfo(
        "TR0001", [&](std::shared_ptr<TKUserInfo> u) { name = u ? u->name() : "nil"; },
        [&](int32_t) { name = "error"; });
    ASSERT_TRUE(tickUntil([&] { return !name.empty(); }));
    EXPECT_EQ(name, "王芳");
}

}  // namespace

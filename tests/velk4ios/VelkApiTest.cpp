// The VELK_ C API against the real engine: the media bridge's call order,
// the refusals without a session, the external transport modes, a failed
// initialisation that is not reported as success, and callers on two
// threads that never overlap inside the API.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/AppHome.h"
#include "support/Eventually.h"
#include "support/MediaRelayPeer.h"
#include "support/PlatformFixture.h"
#include "tests/velk4ios/MediaTestSupport.h"
#include "velk4ios/IMediaSession.h"
#include "velk4ios/VelkApi.h"

using mediatest::TraceLines;
using testsupport::eventually;

namespace {

std::atomic<int> gSilent{0};
std::atomic<int> gSent{0};
std::atomic<int> gAudioRtp{0};

VELK_InitParam param(int mode) {
    VELK_InitParam p{};
    p.multi = 0;
    p.transportMode = mode;
    p.traceFilter = 0xffff;
    return p;
}

class VelkApiTest : public testsupport::PlatformTest {
protected:
    void TearDown() override {
        VELK_Engine_Uninit();
        VoiceEngine::FailInitForTesting(0);
        PlatformTest::TearDown();
    }
};

}  // namespace

TEST_F(VelkApiTest, TheBridgesCallOrderSucceedsAndVoiceReachesTheRelay) {
    TraceLines trace;
    testsupport::MediaRelayPeer relay;
    VELK_InitParam p = param(0);
    ASSERT_EQ(VELK_Engine_Init(&p), 0);
    EXPECT_TRUE(trace.contains("VELK init version:1.2.1 build-Sep 18 2014"));
    EXPECT_EQ(VELK_Audio_CreateLocal(1), 0);
    EXPECT_EQ(VELK_Audio_SetSendCodec(22), 0);
    EXPECT_EQ(VELK_Audio_SetLoudspeakerStatus(0), 0);
    EXPECT_EQ(VELK_Transport_Start(
                  "127.0.0.1", 0, "127.0.0.1", relay.port(), [] { ++gSilent; }, nullptr),
              0);
    std::uint16_t port = VELK_Transport_LocalPort();
    EXPECT_EQ(VELK_Audio_CreateRemote(1), 0);
    EXPECT_EQ(VELK_Audio_StartRecvRemote(1), 0);
    EXPECT_EQ(VELK_Audio_StartSendLocal(1), 0);
    // Mute and unmute as the call screen does.
    EXPECT_EQ(VELK_Audio_StopSendLocal(1), 0);
    EXPECT_EQ(VELK_Audio_SetMute(1), 0);
    EXPECT_EQ(VELK_Audio_StartSendLocal(1), 0);
    EXPECT_EQ(VELK_Audio_SetMute(0), 0);
    EXPECT_EQ(VELK_Audio_SetLoudspeakerStatus(1), 0);
    // The engine ticks in real time here: voice frames of session 1 reach the relay.
    ASSERT_TRUE(eventually([&] { return relay.direction(port).received >= 3; }));
    for (const auto& d : relay.datagramsFrom(port)) {
        ASSERT_GE(d.size(), 3u);
        EXPECT_TRUE(d[0] == 0x01 || d[0] == 0x41) << int(d[0]);
    }
    // The trace file lives in the application home.
    EXPECT_TRUE(platform::fs_util::exists(platform::fs_util::join(platform::AppHome::caches(), "velk.txt")));

    EXPECT_EQ(VELK_Audio_StopSendLocal(1), 0);
    EXPECT_EQ(VELK_Audio_DeleteLocal(1), 0);
    EXPECT_EQ(VELK_Audio_StopRecvRemote(1), 0);
    EXPECT_EQ(VELK_Audio_DeleteRemote(1), 0);
    EXPECT_EQ(VELK_Engine_Uninit(), 0);
    EXPECT_TRUE(trace.contains("VELK_Audio_CreateLocal out"));
}

TEST_F(VelkApiTest, WithoutASessionEveryCallFails) {
    std::uint8_t byte = 0;
    auto calls = [&] {
        return std::vector<int>{
            VELK_Audio_SetMute(1),         VELK_Audio_SetLoudspeakerStatus(1),
            VELK_Audio_CreateLocal(1),     VELK_Audio_CreateRemote(1),
            VELK_Audio_DeleteLocal(1),     VELK_Audio_DeleteRemote(1),
            VELK_Audio_StartSendLocal(1),  VELK_Audio_StopSendLocal(1),
            VELK_Audio_StartRecvRemote(1), VELK_Audio_StopRecvRemote(1),
            VELK_Audio_SetSendCodec(22),   VELK_Transport_Start("127.0.0.1", 1, "127.0.0.1", 2, nullptr, &byte)};
    };
    for (int r : calls()) EXPECT_EQ(r, -1);
    EXPECT_EQ(VELK_Engine_Uninit(), 0);
    EXPECT_EQ(VELK_Engine_Init(nullptr), -1);
    VELK_InitParam p = param(0);
    ASSERT_EQ(VELK_Engine_Init(&p), 0);
    ASSERT_EQ(VELK_Engine_Uninit(), 0);
    for (int r : calls()) EXPECT_EQ(r, -1);
}

TEST_F(VelkApiTest, ASecondInitKeepsTheFirstSessionAndChannelRulesHold) {
    VELK_InitParam p = param(0);
    ASSERT_EQ(VELK_Engine_Init(&p), 0);
    IMediaSession* first = VELK_CurrentSessionForTesting();
    VELK_InitParam multi = param(0);
    multi.multi = 1;
    EXPECT_EQ(VELK_Engine_Init(&multi), 0);
    EXPECT_EQ(VELK_CurrentSessionForTesting(), first);
    EXPECT_EQ(VELK_Audio_SetSendCodec(22), -1);  // no local channel yet
    EXPECT_EQ(VELK_Audio_DeleteLocal(1), 0);     // nothing to delete
    EXPECT_EQ(VELK_Audio_SetMute(1), -1);        // nothing to mute
    ASSERT_EQ(VELK_Audio_CreateLocal(1), 0);
    EXPECT_EQ(VELK_Audio_CreateLocal(1), 0);  // already there
    // Codecs of the list: SILK, opus, PCMU, L16 are built; iLBC and G722 are refused.
    struct Case {
        int index, result;
    } cases[] = {{22, 0}, {15, 0}, {7, 0}, {8, 0}, {2, 0}, {11, -1}, {13, -1}, {16, -1}, {23, -1}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(VELK_Audio_SetSendCodec(c.index), c.result) << c.index;
}

TEST_F(VelkApiTest, AFailedInitIsNeverReportedAsSuccess) {
    TraceLines trace;
    VoiceEngine::FailInitForTesting(2);
    VELK_InitParam p = param(0);
    EXPECT_EQ(VELK_Engine_Init(&p), -1);
    EXPECT_TRUE(trace.containsError("g_MediaSession->Init()  fail"));
    EXPECT_EQ(VELK_Audio_CreateLocal(1), -1);
    EXPECT_EQ(VELK_Engine_Init(&p), -1);  // the engine fails again: still no success
    EXPECT_EQ(VELK_Audio_CreateLocal(1), -1);
    EXPECT_EQ(VELK_Engine_Init(&p), 0);  // now it comes up
    EXPECT_EQ(VELK_Audio_CreateLocal(1), 0);
}

TEST_F(VelkApiTest, AFailedTransportStartLeavesSendingAndReceivingOff) {
    TraceLines trace;
    mediatest::Peer taken;
    VELK_InitParam p = param(0);
    ASSERT_EQ(VELK_Engine_Init(&p), 0);
    ASSERT_EQ(VELK_Audio_CreateLocal(1), 0);
    EXPECT_EQ(VELK_Transport_Start("127.0.0.1", taken.port(), "127.0.0.1", 9, nullptr, nullptr), -1);
    EXPECT_TRUE(trace.containsError("InitializeReceiveSockets fail"));
    FXExternalTransport* t = VELK_CurrentSessionForTesting()->transport();
    EXPECT_FALSE(t->sendEnabled());
    EXPECT_FALSE(t->recvEnabled());
}

TEST_F(VelkApiTest, ExternalModesSendThroughTheCallbacks) {
    TraceLines trace;
    VELK_InitParam p = param(2);
    p.sendData = [](const void* data, int length) {
        if (length > 3 && static_cast<const std::uint8_t*>(data)[0] == 0x01) ++gSent;
        return length;
    };
    ASSERT_EQ(VELK_Engine_Init(&p), 0);
    EXPECT_EQ(VELK_Transport_Start("127.0.0.1", 1, "127.0.0.1", 2, nullptr, nullptr), -1);
    EXPECT_TRUE(trace.containsError("VELK_Transport_Start is not supported in external tranport mode"));
    ASSERT_EQ(VELK_Audio_CreateLocal(1), 0);
    ASSERT_EQ(VELK_Audio_StartSendLocal(1), 0);
    ASSERT_TRUE(eventually([] { return gSent >= 2; }));
    ASSERT_EQ(VELK_Engine_Uninit(), 0);

    trace.clear();
    VELK_InitParam raw = param(3);
    raw.SendAudioRtpData = [](const void* data, int length) {
        if (length > 12 && (static_cast<const std::uint8_t*>(data)[0] >> 6) == 2) ++gAudioRtp;
        return length;
    };
    ASSERT_EQ(VELK_Engine_Init(&raw), 0);
    ASSERT_EQ(VELK_Audio_CreateLocal(1), 0);
    ASSERT_EQ(VELK_Audio_StartSendLocal(1), 0);
    ASSERT_TRUE(eventually([] { return gAudioRtp >= 2; }));
    // The audio RTCP callback is missing: the report is not sent and the trace says so.
    ASSERT_TRUE(
        eventually([&] { return trace.containsError("VELK_Transport_OriginalCallback SendAudioRtcpData = NULL"); }));
}

TEST_F(VelkApiTest, CallsFromTwoThreadsNeverOverlap) {
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            VELK_Audio_SetMute(1);
            VELK_Audio_SetLoudspeakerStatus(1);
            VELK_Audio_StopSendLocal(1);
        }
    });
    for (int i = 0; i < 5; ++i) {
        VELK_InitParam p = param(0);
        EXPECT_EQ(VELK_Engine_Init(&p), 0);
        EXPECT_EQ(VELK_Audio_CreateLocal(1), 0);
        EXPECT_EQ(VELK_Audio_CreateRemote(1), 0);
        EXPECT_EQ(VELK_Audio_StartSendLocal(1), 0);
        EXPECT_EQ(VELK_Audio_DeleteLocal(1), 0);
        EXPECT_EQ(VELK_Audio_DeleteRemote(1), 0);
        EXPECT_EQ(VELK_Engine_Uninit(), 0);
    }
    stop = true;
    other.join();
}

TEST_F(VelkApiTest, ARetriedTransportStartReallyStartsAndVoiceReachesTheRelay) {
    testsupport::MediaRelayPeer relay;
    VELK_InitParam p = param(0);
    ASSERT_EQ(VELK_Engine_Init(&p), 0);
    ASSERT_EQ(VELK_Audio_CreateLocal(1), 0);
    ASSERT_EQ(VELK_Audio_SetSendCodec(22), 0);
    std::uint16_t port = 0;
    {
        mediatest::Peer taken;
        port = taken.port();
        EXPECT_EQ(VELK_Transport_Start("127.0.0.1", port, "127.0.0.1", relay.port(), nullptr, nullptr), -1);
        // Still taken: the retry fails as well, never reporting success without a socket.
        EXPECT_EQ(VELK_Transport_Start("127.0.0.1", port, "127.0.0.1", relay.port(), nullptr, nullptr), -1);
        EXPECT_EQ(VELK_Transport_LocalPort(), 0);
    }
    // The port is free now: the retry binds it and the voice goes out.
    ASSERT_EQ(VELK_Transport_Start("127.0.0.1", port, "127.0.0.1", relay.port(), nullptr, nullptr), 0);
    EXPECT_EQ(VELK_Transport_LocalPort(), port);
    FXExternalTransport* t = VELK_CurrentSessionForTesting()->transport();
    EXPECT_TRUE(t->sendEnabled());
    EXPECT_TRUE(t->recvEnabled());
    ASSERT_EQ(VELK_Audio_CreateRemote(1), 0);
    ASSERT_EQ(VELK_Audio_StartRecvRemote(1), 0);
    ASSERT_EQ(VELK_Audio_StartSendLocal(1), 0);
    EXPECT_TRUE(eventually([&] { return relay.direction(port).received >= 3; }));
}

TEST_F(VelkApiTest, PortZeroBindsAPortOfTheSystemsChoiceAndReportsIt) {
    testsupport::MediaRelayPeer relay;
    VELK_InitParam p = param(0);
    ASSERT_EQ(VELK_Engine_Init(&p), 0);
    ASSERT_EQ(VELK_Audio_CreateLocal(1), 0);
    ASSERT_EQ(VELK_Audio_SetSendCodec(22), 0);
    EXPECT_EQ(VELK_Transport_LocalPort(), 0);
    ASSERT_EQ(VELK_Transport_Start("127.0.0.1", 0, "127.0.0.1", relay.port(), nullptr, nullptr), 0);
    std::uint16_t port = VELK_Transport_LocalPort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(VELK_Audio_CreateRemote(1), 0);
    ASSERT_EQ(VELK_Audio_StartRecvRemote(1), 0);
    ASSERT_EQ(VELK_Audio_StartSendLocal(1), 0);
    // The relay sees the voice coming from the port reported.
    EXPECT_TRUE(eventually([&] { return relay.direction(port).received >= 3; }));
}

// A flood of one line (a stream of unusable datagrams, say) writes it once a
// second of the process clock, and the next one says how many were left
// out; entry and exit lines are not limited.
TEST_F(VelkApiTest, RepeatedTraceLinesComeOnceASecondWithACount) {
    TraceLines trace;
    for (int i = 0; i < 5000; ++i)
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "junk datagram from port:%d", 4000 + i % 2);
    EXPECT_EQ(trace.count("junk datagram"), 1);
    advance(0.9);
    Trace::Add(kTraceStream, kTraceTransport, kTraceId, "junk datagram from port:%d", 1);
    EXPECT_EQ(trace.count("junk datagram"), 1);
    advance(0.2);
    Trace::Add(kTraceError, kTraceTransport, kTraceId, "junk datagram from port:%d", 1);
    EXPECT_EQ(trace.count("junk datagram"), 2);
    EXPECT_TRUE(trace.contains("junk datagram from port:1 (and 5000 more like it)"));
    for (int i = 0; i < 3; ++i) Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s into", "VELK_Test");
    EXPECT_EQ(trace.count("VELK_Test into"), 3);
}

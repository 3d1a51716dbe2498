// The media sessions over the real engines: channel rules of the
// two-person and the multi-party session, codec list texts, trace levels,
// the video bookkeeping with the platform camera, device control and the
// video observers' quality and band logic.
#include <gtest/gtest.h>

#include "platform/AppHome.h"
#include "platform/services/Camera.h"
#include "support/PlatformFixture.h"
#include "tests/velk4ios/MediaTestSupport.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/MediaSessionMulti.h"
#include "velk4ios/VideoObserver.h"

using mediatest::TraceLines;

namespace {

// Each test runs with the voice engine on manual ticks and a reset shared camera. TearDown turns
// the manual ticks off before the platform fixture's own teardown, the reverse of SetUp's order.
class SessionTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        VoiceEngine::SetManualTicks(true);
        platform::Camera::shared().reset();
    }
    void TearDown() override {
        VoiceEngine::SetManualTicks(false);
        PlatformTest::TearDown();
    }
};

}  // namespace

// In the two-person session the remote audio channel is not a channel of its own. Creating it
// returns the id of the local channel, and repeats are accepted rather than refused.
TEST_F(SessionTest, TheRemoteAudioChannelSharesTheLocalOne) {
    TraceLines trace;
    MediaSession s;
    ASSERT_EQ(s.Init(nullptr, 0), 0);
    // Init sets the session's own trace filter, so the filter is widened after Init. Without that,
    // the StartSend trace lines checked below would not be written.
    Trace::SetLevelFilter(kTraceAll);
    // Deleting channels that were never created gives 0 for both audio kinds but -1 for remote
    // video.
    EXPECT_EQ(s.DeleteLocalAudioChannel(1), 0);
    EXPECT_EQ(s.DeleteRemoteAudioChannel(1), 0);
    EXPECT_EQ(s.DeleteRemoteVideoChannel(1), -1);
    ASSERT_EQ(s.CreateLocalAudioChannel(1, 0, 1), 0);
    int local = s.GetAudioChannelId(1);
    ASSERT_GE(local, 0);
    // A second create for the same session id returns 0 and leaves the channel id unchanged.
    EXPECT_EQ(s.CreateLocalAudioChannel(1, 0, 1), 0);
    EXPECT_EQ(s.GetAudioChannelId(1), local);
    EXPECT_EQ(s.CreateRemoteAudioChannel(1, 0, 1), local);
    EXPECT_EQ(s.CreateRemoteAudioChannel(1, 0, 1), local);
    EXPECT_EQ(s.StartSendLocalAudio(1), 0);
    EXPECT_TRUE(trace.contains("LocalAudioChannel::StartSend out!"));
    // The two-person session starts sending through the plain local channel. No line of the Multi
    // variant may appear.
    EXPECT_FALSE(trace.contains("LocalAudioChannelMulti"));

    // In a fresh session the remote channel comes first and gets an id of its own. A local channel
    // created afterwards under session id 2 must then get a different id.
    MediaSession other;
    ASSERT_EQ(other.Init(nullptr, 0), 0);
    int own = other.CreateRemoteAudioChannel(1, 0, 1);
    EXPECT_GE(own, 0);
    EXPECT_EQ(other.CreateLocalAudioChannel(2, 0, 1), 0);
    EXPECT_NE(other.GetAudioChannelId(2), own);
    EXPECT_EQ(s.Destroy(), 0);
    EXPECT_EQ(other.Destroy(), 0);
}

// The audio list has 23 entries. The last index, 22, is SILK at 16000 Hz with payload type 124,
// and index 0 is ISAC. An index equal to the count is out of range.
TEST_F(SessionTest, CodecListTextsAndTheSendCodec) {
    MediaSession s;
    ASSERT_EQ(s.Init(nullptr, 0), 0);
    int count = 0;
    ASSERT_EQ(s.GetAudioCodecNum(count), 0);
    EXPECT_EQ(count, 23);
    char text[64];
    int pt = 0;
    ASSERT_EQ(s.GetAudioCodec(22, text, pt), 0);
    EXPECT_STREQ(text, "SILK/16000/1");
    EXPECT_EQ(pt, 124);
    ASSERT_EQ(s.GetAudioCodec(0, text, pt), 0);
    EXPECT_STREQ(text, "ISAC/16000/1");
    EXPECT_EQ(s.GetAudioCodec(count, text, pt), -1);
    EXPECT_EQ(s.SetSendCodec(22), -1);  // no local channel
    ASSERT_EQ(s.CreateLocalAudioChannel(1, 0, 1), 0);
    // Once the local channel exists, codec 22 becomes the engine's send codec. The session also
    // turns VAD on in the aggressive-high mode, read back here through the engine's VoECodec
    // interface.
    ASSERT_EQ(s.SetSendCodec(22), 0);
    VoECodec* codec = VoECodec::GetInterface(s.voiceEngine());
    CodecInst send;
    ASSERT_EQ(codec->GetSendCodec(s.GetAudioChannelId(1), send), 0);
    EXPECT_STREQ(send.plname, "SILK");
    EXPECT_EQ(send.plfreq, 16000);
    bool vad = false, dtxOff = true;
    VadModes mode;
    ASSERT_EQ(codec->GetVADStatus(s.GetAudioChannelId(1), vad, mode, dtxOff), 0);
    EXPECT_TRUE(vad);
    EXPECT_EQ(mode, kVadAggressiveHigh);
    // The video list has exactly four entries in this order, so index 4 gives -1.
    char video[32];
    const char* names[] = {"VP8", "I420", "RED", "ULPFEC"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(s.GetVideoCodec(i, video, pt), 0);
        EXPECT_STREQ(video, names[i]);
    }
    EXPECT_EQ(s.GetVideoCodec(4, video, pt), -1);
}

// The second argument to SetTraceTile picks the filter that Init applies: 0 gives level 4 and 1
// gives 0xffff. The path is kept as given.
TEST_F(SessionTest, TheTraceFilterFollowsTheFullTraceValue) {
    for (int full : {0, 1}) {
        MediaSession s;
        s.SetTraceTile(platform::fs_util::join(home_, "trace.txt"), full);
        ASSERT_EQ(s.Init(nullptr, 0), 0);
        EXPECT_EQ(Trace::LevelFilter(), full ? 0xffff : 4);
        EXPECT_EQ(s.traceFilePath(), platform::fs_util::join(home_, "trace.txt"));
    }
    // The trace file and filter belong to Trace, not to the session, so they are put back here for
    // the tests that follow.
    Trace::SetTraceFile("");
    Trace::SetLevelFilter(kTraceError);
}

TEST_F(SessionTest, AFailingTransportStartLeavesTheTransportOff) {
    TraceLines trace;
    mediatest::Peer taken;
    MediaSession s;
    ASSERT_EQ(s.Init(nullptr, 0), 0);
    // Local port held by another socket: binding fails, StartTransport returns -1, and neither
    // sending nor receiving is left switched on.
    EXPECT_EQ(s.StartTransport(0, "127.0.0.1", taken.port(), "127.0.0.1", 9, nullptr, nullptr), -1);
    EXPECT_FALSE(s.transport()->sendEnabled());
    EXPECT_FALSE(s.transport()->recvEnabled());
    // Transport type 9 is rejected before any socket work, with the unsupported-type error line.
    EXPECT_EQ(s.StartTransport(9, "127.0.0.1", 0, "127.0.0.1", 9, nullptr, nullptr), -1);
    EXPECT_TRUE(trace.containsError("fx_avlib_transport_type not support"));
}

TEST_F(SessionTest, VideoBookkeepingWithThePlatformCamera) {
    TraceLines trace;
    MediaSession s;
    ASSERT_EQ(s.Init(nullptr, 0), 0);
    Trace::SetLevelFilter(kTraceAll);  // Init set the session's filter
    // With no camera started, the capture list index is still -1, so StopCamera fails and logs
    // both old and new as -1.
    EXPECT_EQ(s.StopCamera(), -1);
    EXPECT_TRUE(trace.containsError("_capture_list_index error(old:-1,new:-1)"));
    int count = 0;
    s.GetCaptureDeviceNum(count);
    EXPECT_EQ(count, 1);
    int view = 0;
    // Device 0 started at 640x480 with orientation 90. GetCameraOrientation for that device
    // reports the same 90.
    ASSERT_EQ(s.StartCamera(0, 640, 480, 90), 0);
    EXPECT_GE(s.captureId(), 0);
    int degrees = -1;
    ASSERT_EQ(s.GetCameraOrientation(0, degrees), 0);
    EXPECT_EQ(degrees, 90);
    EXPECT_EQ(s.SetRotation(1, 90), -1);
    // A preview needs a running camera: here it attaches a layer, and after StopCamera it returns
    // -1.
    EXPECT_EQ(s.SetLocalPreview(&view), 0);
    EXPECT_TRUE(s.hasPreviewLayer());
    // Local video for session 2 at 15 fps and 640x480. With these last two arguments the
    // two-person session logs hybrid NACK and FEC protection, where the multi-party session below
    // logs NACK only for the same values.
    int channel = s.CreateLocalVideoChannel(2, &view, 0, 15, 640, 480, 300, 1, 1);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(trace.contains("kProtectionMethodHybridNackAndFec"));
    // Creating the same local video channel again returns the existing id, not a new one.
    EXPECT_EQ(s.CreateLocalVideoChannel(2, &view, 0, 15, 640, 480, 300, 1, 1), channel);
    // A null render view is refused. A non-null one is accepted.
    EXPECT_EQ(s.ChangeLocalRender(nullptr), -1);
    EXPECT_EQ(s.ChangeLocalRender(&view), 0);
    EXPECT_EQ(s.CreateRemoteVideoChannel(3, &view, 0, 15, 640, 480, 300, 1, 2), channel);  // shares the local one
    EXPECT_EQ(s.StartRecvRemoteVideo(3), 0);
    VideoSendStatistics send;
    // The send statistics report the frame rate given at creation, 15, as the maximum.
    EXPECT_EQ(s.GetVideoSendStatistics(2, &send), 0);
    EXPECT_EQ(send.maxFramerate, 15);
    EXPECT_EQ(s.StopCamera(), 0);
    EXPECT_FALSE(s.hasPreviewLayer());
    EXPECT_EQ(s.SetLocalPreview(&view), -1);  // no running camera
    // With the camera marked unavailable, StartCamera fails and logs that no capture device
    // exists.
    platform::Camera::shared().setAvailable(false);
    EXPECT_EQ(s.StartCamera(0, 640, 480, 0), -1);
    EXPECT_TRUE(trace.containsError("no capture device"));
}

TEST_F(SessionTest, DeviceControlSwitchesTheEnginesProcessing) {
    MediaSession s;
    int flag = -1;
    EXPECT_EQ(s.GetLoudspeakerStatus(flag), -1);  // not initialised
    ASSERT_EQ(s.Init(nullptr, 0), 0);
    // Each entry pairs a setter with its getter. Both values are written, 1 then 0, and each must
    // read back unchanged.
    struct Switch {
        int (IMediaSession::*set)(int);
        int (IMediaSession::*get)(int&);
    } switches[] = {{&IMediaSession::EnableAgc, &IMediaSession::GetAgcEnable},
                    {&IMediaSession::EnableEc, &IMediaSession::GetEcEnable},
                    {&IMediaSession::EnableNs, &IMediaSession::GetNsEnable},
                    {&IMediaSession::SetLoudspeakerStatus, &IMediaSession::GetLoudspeakerStatus}};
    for (const Switch& sw : switches) {
        for (int on : {1, 0}) {
            ASSERT_EQ((s.*sw.set)(on), 0);
            ASSERT_EQ((s.*sw.get)(flag), 0);
            EXPECT_EQ(flag, on);
        }
    }
    // A microphone volume of 300 is refused and 128 is accepted. The accepted value is then read
    // back exactly.
    EXPECT_EQ(s.SetMicVolume(300), -1);
    ASSERT_EQ(s.SetMicVolume(128), 0);
    unsigned volume = 0;
    ASSERT_EQ(s.GetMicVolume(volume), 0);
    EXPECT_EQ(volume, 128u);
    char name[128], id[128];
    // Device 0 is named Default. Selecting device 1 fails.
    ASSERT_EQ(s.GetMicDevice(0, name, id), 0);
    EXPECT_STREQ(name, "Default");
    EXPECT_EQ(s.SetMicDevice(1), -1);
}

// Each boundary is reached inclusively: 640x480 gives class 2, but one line fewer drops to 1.
// Likewise 1280x720 gives 3 and 1280x719 gives 2.
TEST(VideoObserver, ResolutionClasses) {
    VideoDecoderObserver o(nullptr);
    struct Case {
        unsigned short w, h;
        int cls;
    } cases[] = {{640, 480, 2}, {640, 479, 1}, {1280, 720, 3}, {1280, 719, 2}};
    for (const Case& c : cases) {
        VideoCodec codec;
        codec.width = c.w;
        codec.height = c.h;
        o.IncomingCodecChanged(0, codec);
        EXPECT_EQ(o.resolutionClass(), c.cls) << c.w << "x" << c.h;
    }
}

// From level 0, one estimate of 220000 sets level 3 and band 3, 100000 sets 1 and 1, and 120000
// sets level 1 with band 2. Raising level 1 to 2 needs three high estimates in a row, and one
// 240000 in between keeps it at 1. Three estimates of 150000 lower level 2 to 1 with band 2.
TEST(VideoObserver, QualityLevelAndBandFollowTheEstimates) {
    struct Case {
        std::vector<unsigned> estimates;
        int startLevel;
        int level, band;
    } cases[] = {
        {{1, 1, 1, 1, 1, 220000}, 0, 3, 3},  // five ignored, then level 3 and band 3
        {{1, 1, 1, 1, 1, 100000}, 0, 1, 1},
        {{1, 1, 1, 1, 1, 120000}, 0, 1, 2},                  // between the bands: 2 only from band 0
        {{1, 1, 1, 1, 1, 260000, 260000, 260000}, 1, 2, 3},  // three high in a row
        {{1, 1, 1, 1, 1, 260000, 240000, 260000}, 1, 1, 3},  // interrupted
        {{1, 1, 1, 1, 1, 150000, 150000, 150000}, 2, 1, 2},
    };
    for (const Case& c : cases) {
        VideoDecoderObserver o(nullptr);
        VideoCodec codec;
        codec.width = 640;
        codec.height = 480;
        // Every case runs at 640x480, that is resolution class 2.
        o.IncomingCodecChanged(0, codec);
        std::vector<int> bands;
        // The callback records each band it is told about. Its second argument is ignored.
        o.SetCallbacks([&](int band, long) { bands.push_back(band); }, 0, nullptr, 0);
        // A start level of 0 means SetQualityLevel is not called at all.
        if (c.startLevel) o.SetQualityLevel(c.startLevel);
        for (unsigned e : c.estimates) o.UpdateBandwidth(e);
        EXPECT_EQ(o.qualityLevel(), c.level);
        EXPECT_EQ(o.bandwidthBand(), c.band);
        EXPECT_LE(bands.size(), 1u);  // called only when the band changes
    }
}

TEST_F(SessionTest, MultiPartyRemoteChannelsAreKeptPerSessionId) {
    TraceLines trace;
    MediaSessionMulti s;
    ASSERT_EQ(s.Init(nullptr, 2), 0);
    Trace::SetLevelFilter(kTraceAll);
    // The multi-party transport reports 7 bytes of overhead. The two-person framing transport
    // reports 27.
    EXPECT_EQ(s.transport()->TransportOverhead(), 7);
    ASSERT_EQ(s.CreateLocalAudioChannel(100, 0, 1), 0);
    // A repeated local create still returns 0, but it logs an error instead of creating a second
    // channel.
    EXPECT_EQ(s.CreateLocalAudioChannel(100, 0, 1), 0);
    EXPECT_TRUE(trace.containsError("channel create already"));
    // Remote audio channels are kept per session id. Ids 7 and 9 get distinct channels, both
    // distinct from the local one, and a second create for 7 returns -1.
    int seven = s.CreateRemoteAudioChannel(7, 0, 1);
    int nine = s.CreateRemoteAudioChannel(9, 0, 1);
    ASSERT_GE(seven, 0);
    ASSERT_GE(nine, 0);
    EXPECT_NE(seven, nine);
    EXPECT_NE(seven, s.GetAudioChannelId(100));
    EXPECT_EQ(s.CreateRemoteAudioChannel(7, 0, 1), -1);
    EXPECT_TRUE(trace.containsError("audio channel exsit,session_id(7)"));
    EXPECT_EQ(s.remoteAudioCount(), 2u);
    EXPECT_EQ(s.StartRecvRemoteAudio(9), 0);
    EXPECT_EQ(s.StartSendLocalAudio(100), 0);
    EXPECT_TRUE(trace.contains("LocalAudioChannelMulti::StartSend into!"));
    EXPECT_TRUE(trace.contains("LocalAudioChannelMulti::StartSend out!"));
    // Removing session 7 leaves session 9's channel and id in place. A second removal of 7 fails
    // with a not-found error.
    EXPECT_EQ(s.DeleteRemoteAudioChannel(7), 0);
    EXPECT_EQ(s.GetAudioChannelId(9), nine);
    EXPECT_EQ(s.GetAudioChannelId(7), -1);
    EXPECT_EQ(s.DeleteRemoteAudioChannel(7), -1);
    EXPECT_TRUE(trace.containsError("remote audio channel(session_id=7) not found, delete fail"));
    // Null or empty incoming data is refused with -1 on both input paths.
    EXPECT_EQ(s.IncomingData(nullptr, 0), -1);
    EXPECT_EQ(s.IncomingOriginalData(1, 0, nullptr, 0), -1);
    EXPECT_EQ(s.StartPlayingFileLocally("x.wav", 0), -1);  // no file interface here

    int view = 0;
    // Local video at 320x240. The multi-party session logs NACK-only protection for the same last
    // two arguments that gave hybrid protection in the two-person session.
    int video = s.CreateLocalVideoChannel(100, &view, 0, 15, 320, 240, 300, 1, 1);
    ASSERT_GE(video, 0);
    EXPECT_TRUE(trace.contains("kProtectionMethodNackOnly"));
    // Remote video also gets its own channel per session id. A duplicate for session 7 returns -1.
    int remoteVideo = s.CreateRemoteVideoChannel(7, &view, 0, 15, 320, 240, 300, 0, 0);
    ASSERT_GE(remoteVideo, 0);
    EXPECT_EQ(s.GetVideoChannelId(7), remoteVideo);
    EXPECT_EQ(s.CreateRemoteVideoChannel(7, &view, 0, 15, 320, 240, 300, 0, 0), -1);
    EXPECT_EQ(s.Destroy(), 0);
}

// TKIMClient set-up and connection against the navigation and TMTP peers on
// 127.0.0.1, on the manual clock.
#include <chrono>
#include <thread>

#include "platform/AppHome.h"
#include "platform/DeviceInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "protocol-stack/Sockets/TmtpPacket.h"
#include "support/IMClientFixture.h"

using namespace imtest;

TEST_F(IMClientTest, TokensWithWhiteSpaceAtAnEndAreRefusedWithoutAConnection) {
    for (const char* token : {"", " tok-a", "tok-a ", "tok-a\n", "\ttok-a"}) {
        SCOPED_TRACE(token);
        TKIMClient::connect(std::string(token), rec_);
    }
    TKIMClient::connect(std::nullopt, rec_);
    EXPECT_EQ(rec_->read(&Recorder::connects), std::vector<std::string>(6, "error:-1000"));
    EXPECT_EQ(tmtp_.connections(), 0);
}

TEST_F(IMClientTest, ConnectReportsSuccessAfterTheUserInfoAndKeepsTheDeviceToken) {
    connect("tok-a");
    EXPECT_EQ(rec_->read(&Recorder::connects), std::vector<std::string>{"ok:alice"});
    auto user = client().getCurrentUserInfo();
    EXPECT_EQ(user->userId, "alice");
    EXPECT_EQ(user->name(), "Alice");
    EXPECT_EQ(user->portraitUri.value_or(""), "http://p/alice.png");
    EXPECT_EQ(client().getCurrentConnectionstatus(), 0u);
    EXPECT_TRUE(platform::fs_util::exists(documents_ + "/alice/TKImageCache"));

    client().setDeviceToken(std::string("\xde\xad\x0f", 3));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(TKIMClient::kDeviceTokenKey).value_or(""), "dead0f");
}

TEST_F(IMClientTest, RefusedConnectsReachTheDelegateWithTheServersCode) {
    tmtp_.connackStatus = 2;  // identity refused
    connect("tok-a");
    auto connects = rec_->read(&Recorder::connects);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_NE(connects[0].rfind("error:", 0), std::string::npos);
    EXPECT_NE(connects[0], "error:0");
    EXPECT_EQ(client().getCurrentConnectionstatus(), 9u);
}

TEST_F(IMClientTest, ReconnectWithoutAKeptTokenAnswers2004AtOnce) {
    std::vector<int32_t> codes;
    client().reconnect([&](int32_t code) { codes.push_back(code); });
    EXPECT_EQ(codes, std::vector<int32_t>{2004});
    TKIMClient::reconnect(rec_);  // silent
    EXPECT_TRUE(rec_->read(&Recorder::connects).empty());
}

TEST(IMClientStatusMap, CoreCodesAndReachabilityBecomeConnectionStatuses) {
    const std::pair<int, int64_t> codes[] = {{10004, 0}, {100, 1},  {3001, 1},  {9002, 1}, {3, 3},    {2, 4},
                                             {1, 5},     {1001, 6}, {2003, 8},  {3002, 8}, {2001, 9}, {2002, 9},
                                             {2004, 9},  {902, -1}, {3006, -1}, {0, -1}};
    for (auto [code, status] : codes) EXPECT_EQ(TKIMClient::connectionStatusForCode(code), status) << code;
    const std::pair<int32_t, int64_t> reach[] = {{0, 1}, {1, 5}, {2, 4}, {3, 3}, {4, -1}};
    for (auto [s, status] : reach) EXPECT_EQ(TKIMClient::connectionStatusForReachability(s), status) << s;
}

TEST_F(IMClientTest, AServerKickIsReportedAsLoggedInElsewhereAndBlocksTheNetworkReconnect) {
    client().setConnectionStatusDelegate(rec_);
    client().setReconnectionStatusDelegate(rec_);
    connect("tok-a");
    tmtp_.sendDisconnect(1);  // kicked: logged in elsewhere
    ASSERT_TRUE(eventually([&] { return !rec_->read(&Recorder::statuses).empty(); }));
    EXPECT_EQ(rec_->read(&Recorder::statuses).front(), 6);

    // The network changes kind: the status is reported, but no reconnect follows a kick.
    int before = tmtp_.connections();
    platform::DeviceInfo::setRadioAccessTechnology(std::string(platform::kRadioAccessTechnologyWCDMA));
    platform::NetworkReachability::setFlags(platform::ReachabilityFlag::Reachable | platform::ReachabilityFlag::IsWWAN);
    runPending();
    advance(2);
    runPending();
    EXPECT_EQ(rec_->read(&Recorder::statuses).back(), 4);
    EXPECT_EQ(tmtp_.connections(), before);
    EXPECT_TRUE(rec_->read(&Recorder::reconnects).empty());
    platform::DeviceInfo::setRadioAccessTechnology(std::nullopt);
}

TEST_F(IMClientTest, ANetworkChangeReportsTheStatusAndReconnectsOneSecondLater) {
    client().setConnectionStatusDelegate(rec_);
    client().setReconnectionStatusDelegate(rec_);
    connect("tok-a");
    advance(3);  // the transport keeps a channel younger than 2 s instead of connecting again
    auto statusesBefore = rec_->read(&Recorder::statuses).size();

    platform::DeviceInfo::setRadioAccessTechnology(std::string(platform::kRadioAccessTechnologyLTE));
    platform::NetworkReachability::setFlags(platform::ReachabilityFlag::Reachable | platform::ReachabilityFlag::IsWWAN);
    runPending();
    ASSERT_EQ(rec_->read(&Recorder::statuses).size(), statusesBefore + 1);
    EXPECT_EQ(rec_->read(&Recorder::statuses).back(), -1);  // LTE is not a status of its own
    advance(0.5);
    EXPECT_TRUE(rec_->read(&Recorder::reconnects).empty());
    advance(0.6);
    ASSERT_TRUE(eventually([&] { return !rec_->read(&Recorder::reconnects).empty(); }));
    EXPECT_EQ(rec_->read(&Recorder::reconnects), std::vector<int32_t>{0});

    // The same status again changes nothing.
    platform::NetworkReachability::setFlags(platform::ReachabilityFlag::Reachable | platform::ReachabilityFlag::IsWWAN |
                                            platform::ReachabilityFlag::IsDirect);
    runPending();
    advance(2);
    EXPECT_EQ(rec_->read(&Recorder::statuses).size(), statusesBefore + 1);

    // No network at all: status 1, no reconnect.
    platform::NetworkReachability::setFlags(0u);
    runPending();
    advance(2);
    EXPECT_EQ(rec_->read(&Recorder::statuses).back(), 1);
    EXPECT_EQ(rec_->read(&Recorder::reconnects).size(), 1u);
    platform::DeviceInfo::setRadioAccessTechnology(std::nullopt);
}

namespace {
int disconnects(testsupport::TmtpPeer& peer) {
    return static_cast<int>(peer.framesOfType(TMTP_DISCONNECT).size());
}
}  // namespace

TEST_F(IMClientTest, TheBackgroundWaitEnds120SecondsAfterTheLatestSuspend) {
    connect("tok-a");
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kApplicationDidEnterBackgroundNotification);  // t = 0
    advance(30);
    center.post(kApplicationWillEnterForegroundNotification);  // t = 30
    advance(30);
    center.post(kApplicationDidEnterBackgroundNotification);  // t = 60
    // At t = 170 the wait still runs: nothing was sent.
    for (int i = 0; i < 110; ++i) {
        advance(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(disconnects(tmtp_), 0);
    // The wait ends at t = 180 and tells the transport to disconnect. The
    // wait's thread reads the clock once a real second, then the channel's
    // thread sends: on a busy machine that can take a few real seconds
    // after the clock has passed 180. The wait begun at t = 0 ends then
    // too (it reads the latest date), and each may tell the transport: the
    // peer, unlike a server, keeps the connection after a DISCONNECT, so
    // it can see two when its reading lags behind the clock.
    const auto disconnected = [&] { return disconnects(tmtp_) >= 1; };
    EXPECT_TRUE(tickUntil(disconnected, 15, 0.5) || eventually(disconnected, 10));
    tickUntil([] { return false; }, 3, 0.5);  // the waits finish
}

TEST_F(IMClientTest, ReturningToTheForegroundBeforeTheWaitEndsSuppressesTheDisconnect) {
    connect("tok-a");
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kApplicationDidEnterBackgroundNotification);
    tickUntil([] { return false; }, 100, 1);
    center.post(kApplicationWillEnterForegroundNotification);
    tickUntil([] { return false; }, 30, 1);
    EXPECT_EQ(disconnects(tmtp_), 0);
}

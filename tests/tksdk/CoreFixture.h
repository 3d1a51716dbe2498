// Fixtures for the messaging core's tests: recording listeners, and a client
// on the manual clock connected through the real transport to the TMTP peer
// (playing the messaging service) on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol-stack/tksdk/Listeners.h"
#include "protocol-stack/tksdk/MessageCommands.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace coretest {

namespace sdk = com::tokalo::sdk;

using testsupport::eventually;

struct Received {
    std::string targetId, senderId, objectName, content;
    int32_t categoryId = 0;
    int64_t messageId = 0;
    int received = 0;
    int64_t sentTime = 0;
    int left = 0;
};

// Records every call of every listener kind, from any thread.
class Recorder : public ConnectAckListener,
                 public ExceptionListener,
                 public MessageListener,
                 public PublishAckListener,
                 public EnvironmentChangeNotifyListener {
public:
    void OnConnectAck(int code, const char* userId) override;
    void OnException(int code, const char* text) override;
    void OnReceived(CMessageInfo* record, int left) override;
    void OnPublishAck(int status) override;
    // Acknowledgements that came after the message's wait ended go to
    // lateAcks().
    std::unique_ptr<PublishAckListener> LateAckListener() override;
    void OnEnvironmentChanged(int code, const char* text) override;

    std::vector<std::pair<int, std::string>> connectAcks();
    std::vector<std::pair<int, std::string>> exceptions();
    std::vector<Received> received();
    std::vector<int> publishAcks();
    std::vector<int> lateAcks();
    int environmentCalls();

private:
    std::mutex m_;
    std::vector<std::pair<int, std::string>> connectAcks_, exceptions_;
    std::vector<Received> received_;
    std::vector<int> publishAcks_, lateAcks_;
    int environment_ = 0;
};

// A DownStreamMessage of a private text.
sdk::DownStreamMessage textMessage(const std::string& from, const std::string& text, int64_t sendTime = 0,
                                   int64_t flags = 0x31, int type = 1, const std::string& groupId = "");

// A client initialised in a fresh home (local and store folders), not connected.
class ClientTest : public testsupport::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Feeds one incoming publish to the client as the transport would.
    void incoming(const std::string& topic, const google::protobuf::MessageLite& body);
    // The store's rows of TKT_MESSAGE for `user`, one text per row with the
    // given columns joined by "|".
    std::vector<std::string> rows(const std::string& user, const std::string& columns, const std::string& where = "1");

    std::string local_, db_;
    const std::string appKey_ = "key1";
    std::unique_ptr<TokaloClient> client_;
    Recorder rec_;
};

// ClientTest plus the navigation and TMTP peers, the peer serving messages
// with the tokens "tok-a" (alice) and "tok-b" (bob).
class CoreTest : public ClientTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Connects with `token` and waits for the connect result.
    void connect(const std::string& token);
    // Advances the manual clock in steps, letting the threads run at each.
    void tick(double seconds, double step = 1);
    // Advances the clock in small steps until `cond` holds (false after
    // `maxSeconds` of clock time).
    bool tickUntil(const std::function<bool()>& cond, double maxSeconds = 5, double step = 0.05);
    int framesOnTopic(const std::string& topic);
    // One step of a slow link: the clock moves `seconds`, then the peer
    // trickles `bytes` more of what waits on the trickled connection, and the
    // client has read them (its socket's last byte is at the new time).
    // Returns the bytes still waiting.
    std::size_t trickleStep(std::size_t bytes, double seconds = 1);

    testsupport::TmtpPeer tmtp_;
    testsupport::NaviPeer navi_;
};

}  // namespace coretest

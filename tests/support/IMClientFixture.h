// Fixtures for the object API's tests: recording delegates, and a
// TKIMClient started in a fresh home on the manual clock, with the
// navigation, TMTP (messaging service) and storage peers on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/lib/TKIMClient.h"
#include "platform/Image.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace imtest {

using testsupport::eventually;

struct SendResult {
    int64_t status;
    int64_t messageId;
    std::string object;
};

// Records every delegate call, from any thread. The object handed with a
// call is recorded when it is a std::string.
class Recorder : public TKConnectDelegate,
                 public TKConnectionStatusDelegate,
                 public TKReconnectStatusDelegate,
                 public TKReceiveMessageDelegate,
                 public TKSendMessageDelegate,
                 public TKDownloadMediaDelegate {
public:
    void responseConnectSuccess(const std::string& userId) override;
    void responseConnectError(int64_t code) override;
    void responseConnectionStatus(int64_t status) override;
    void reconnectStatus(int32_t code) override;
    void responseOnReceived(std::shared_ptr<TKMessage> message, int32_t left, const TKObject& object) override;
    void responseSendMessageStatus(int64_t status, int64_t messageId, const TKObject& object) override;
    void responseProgress(int32_t percent, int64_t messageId, const TKObject& object) override;
    void responseError(int32_t code, int64_t messageId, const TKObject& object) override;
    void responseProgress(int32_t percent, const TKObject& object) override;
    void responseSuccess(const std::string& localPath) override;
    void responseError(int32_t code, const TKObject& object) override;

    std::mutex m;
    std::vector<std::string> connects;  // "ok:<user>" or "error:<code>"
    std::vector<int64_t> statuses;
    std::vector<int32_t> reconnects;
    std::vector<std::pair<std::shared_ptr<TKMessage>, int32_t>> received;
    std::vector<SendResult> sends;
    std::vector<SendResult> uploadErrors;
    int uploadProgress = 0;
    std::vector<std::string> downloads;  // "ok:<path>" or "error:<code>"
    int downloadProgress = 0;

    template <typename T>
    T read(T Recorder::*field) {
        std::lock_guard<std::mutex> g(m);
        return this->*field;
    }
    std::size_t count(const std::function<std::size_t(Recorder&)>& f) {
        std::lock_guard<std::mutex> g(m);
        return f(*this);
    }
};

// A client in a fresh home; the peers serve the tokens "tok-a" (alice) and
// "tok-b" (bob), whose names and portraits are stored beforehand.
class IMClientTest : public testsupport::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects with `token` through TKIMClient and waits for the answer.
    void connect(const std::string& token);
    // Advances the manual clock in small steps until `cond` holds.
    bool tickUntil(const std::function<bool()>& cond, double maxSeconds = 5, double step = 0.05);
    // The rows of alice's (or `user`'s) TKT_MESSAGE, columns joined by "|".
    std::vector<std::string> rows(const std::string& columns, const std::string& user = "alice");
    int framesOnTopic(const std::string& topic);
    std::string storageUrl(const std::string& path) const;
    // Uploads get the token "up-token" and are kept at "/img/1", whose
    // address "qnUrl" answers.
    void serveUploads();

    static void storeUser(const std::string& documents, const std::string& user, const std::string& name);

    TKIMClient& client() { return TKIMClient::sharedTKIMClient(); }

    std::string documents_;
    std::shared_ptr<Recorder> rec_ = std::make_shared<Recorder>();
    testsupport::TmtpPeer tmtp_;
    testsupport::NaviPeer navi_;
    testsupport::StoragePeer storage_;
};

// A w x h picture of a fixed pattern.
std::shared_ptr<const platform::Image> picture(int w, int h);

// Starts the client of this process in `documents` (peers already running).
void startClient(const std::string& documents, const std::string& settingFile);
// Ends the client of this process: disconnects, waits for the transport and
// frees the core client.
void stopClient();

// The object API's part of the one reset point (support/PlatformFixture.h):
// the client stopped (channel, threads, store) and its process-wide state
// forgotten, in every program that includes this header.
inline const testsupport::ProcessReset messagingClientReset(testsupport::ProcessReset::Order::Messaging, [] {
    stopClient();
    TKIMClientTesting::reset();
});

}  // namespace imtest

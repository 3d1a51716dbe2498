// A TMTP server on 127.0.0.1, written from the server-to-client packet
// bodies, for the transport's tests and the local sample back end. It checks
// every client frame (checksum, scrambling, signature), answers CONNECT,
// PUBLISH (qos 1 and 2), QUERY and PINGREQ as scripted, and can push server packets,
// withhold answers, write frames split at every byte, corrupt a checksum,
// close the connection, or redirect (CONNACK 6).
//
// With serveMessages(true) it also plays the messaging service for the
// messaging core: CONNECT tokens name users, chat-message publishes are
// acknowledged and routed to the receiver's mailbox (and pushed on "s_msg",
// announced on "s_ntf", or held, as set), "pullMsg" answers the mailbox after
// the asked sync time (in one frame, however large; the answers may be held
// back, and a mailbox flooded), the group, chat-room, discussion, user, blacklist,
// push-block and quiet-period queries are answered from the social state
// (SocialService.h; discussion changes reach the other members as
// "TK:DizNtf" messages), and every other query of the core's topics gets a
// non-empty protobuf payload (payload and status scriptable per topic).
//
// Thread contract: start()/stop() and the scripting calls from the test
// thread; one serving thread per connection. The record is guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "support/messaging/LoopbackServer.h"
#include "support/messaging/SocialService.h"

namespace testsupport {

class TmtpPeer {
public:
    struct Frame {
        int connection = 0;
        int type = 0;
        int qos = 0;
        std::string body;  // unscrambled
        bool checksumOk = false;
        bool signatureOk = true;  // PUBLISH and QUERY only
        // Parsed for PUBLISH/QUERY: topic, target, message id, payload.
        std::string topic, target, payload;
        uint16_t messageId = 0;
        std::string user;  // the user of the connection (messaging service mode)
    };

    enum class Delivery { Live, Notice, Held };

    ~TmtpPeer();
    bool start(uint16_t port = 0);
    uint16_t port() const { return server_.port(); }
    void stop();

    // ---- script (read when the packet arrives)
    std::atomic<int> connackStatus{0};
    std::atomic<bool> answerConnect{true};
    std::atomic<bool> ackPublish{true};
    // Acknowledges qos-0 publishes too (off: a server that follows the
    // protocol acknowledges only qos 1 and 2).
    std::atomic<bool> ackQos0Publishes{false};
    std::atomic<bool> answerQuery{true};
    std::atomic<bool> answerPing{true};
    std::atomic<int> ackStatus{0};
    std::atomic<int> queryAckQos{0};
    std::atomic<uint32_t> serverTime{1700000000};
    std::atomic<bool> splitWrites{false};  // every answer written one byte at a time
    // Answers frames with a bad checksum or signature too (off: a server
    // that follows the protocol ignores them). A length field longer than
    // 5 bytes always closes the connection.
    std::atomic<bool> answerCorruptFrames{false};
    void setUserId(const std::string& id);
    void setQueryPayload(const std::string& payload);  // empty: QUERYACK without payload
    // Benchmark mode, for connections made after it is set: the serving
    // thread blocks in its read, records nothing, checks no signature, and
    // answers CONNECT, qos 1-2 PUBLISH, QUERY and PINGREQ as plainly as a
    // server can (ackStatus, queryPayload as last set, the user id).
    void setBenchmarkMode(bool on) { benchmarkMode_ = on; }

    // ---- actions on the newest connection
    void sendPublish(const std::string& topic, const std::string& sender, uint16_t id, int qos,
                     const std::string& payload);
    void sendDisconnect(uint16_t reason);
    void sendConnack(uint16_t status);
    void sendPuback(uint16_t id, uint16_t status);
    void sendRaw(const std::string& bytes);
    void closeClient();

    // ---- messaging service
    void serveMessages(bool on);
    void setUserForToken(const std::string& token, const std::string& userId);
    // CONNECTs with `token` get a CONNACK of `status` (4: "username or
    // password error") instead of their user; 0 accepts it again.
    void refuseToken(const std::string& token, int status);
    void setDelivery(Delivery d);
    // Files a message in `user`'s mailbox (its sendTime is given a fresh
    // server time when 0) and returns the send time.
    int64_t addMessage(const std::string& user, com::tokalo::sdk::DownStreamMessage m);
    std::vector<com::tokalo::sdk::DownStreamMessage> mailbox(const std::string& user);
    // Pushes a "s_msg" or "s_ntf" to the newest connection of `user`; false
    // when the user is not connected.
    bool pushMessage(const std::string& user, const com::tokalo::sdk::DownStreamMessage& m);
    bool sendNotice(const std::string& user, int type, int64_t time);
    bool userConnected(const std::string& user);
    // Floods `user`'s mailbox: `count` private texts from "flood", each with a
    // content of `contentBytes` bytes (at least the JSON around the text),
    // with fresh send times; returns the newest send time.
    int64_t floodMailbox(const std::string& user, int count, std::size_t contentBytes);
    // While on, "pullMsg" answers are built when the query arrives (from the
    // mailbox as it is then) but written only by releasePullAnswers(); off
    // again writes those held.
    void holdPullAnswers(bool on);
    void releasePullAnswers();
    int heldPullAnswers();
    // A slow link: the first held "pullMsg" answer goes out only as the
    // test trickles it, and everything else written to its connection
    // meanwhile (the acknowledgements of the client's publishes) waits
    // behind the bytes not yet trickled, as on the one TCP stream. False
    // when no answer is held.
    bool trickleHeldPullAnswer();
    // Writes the next `bytes` bytes waiting on the trickled connection and
    // returns how many still wait; at 0 the connection is written to
    // directly again.
    std::size_t trickle(std::size_t bytes);
    std::size_t trickleWaiting();
    // When not 0, "pullMsg" queries are answered by the head of a QUERYACK
    // announcing this many body bytes, and nothing after it (a backlog over
    // what a client takes in one answer, without making it).
    std::atomic<uint32_t> pullAnswerAnnounced{0};
    // The payload answering queries on `topic` (overrides the defaults).
    void setTopicAnswer(const std::string& topic, const std::string& payload);
    // The status answering queries on `topic` (overrides ackStatus and the
    // social service, whose state then stays unchanged); -1 forgets it.
    void setTopicStatus(const std::string& topic, int status);
    // Groups, chat rooms, discussions, profiles, blacklists, push blocks and
    // quiet periods, answered while serving messages.
    SocialService social;
    // Files a message in `receiver`'s mailbox with a fresh send time and
    // delivers it as set (a message from the service to a user).
    void deliverTo(const std::string& receiver, com::tokalo::sdk::DownStreamMessage m) { deliver(receiver, m); }
    // Called on the serving thread after each private chat message was
    // acknowledged and routed (set before start()).
    std::function<void(const std::string& sender, const std::string& receiver,
                       const com::tokalo::sdk::UpStreamMessage& message)>
        onChatMessage;

    // ---- record
    std::vector<Frame> frames();
    std::vector<Frame> framesOfType(int type);
    int connections() const { return server_.connections(); }
    // Waits in real time (tests run the manual clock meanwhile as needed).
    bool waitFor(const std::function<bool()>& cond, double realSeconds = 10);

    // A server frame: header, checksum, remaining length, scrambled body.
    static std::string frame(unsigned char header, const std::string& body);
    // The head of a frame announcing `length` body bytes.
    static std::string frameHead(unsigned char header, std::size_t length);
    static std::string be16(uint16_t v);
    static std::string be32(uint32_t v);
    static std::string str(const std::string& s);
    // Readers of client bodies: false (and nothing read) past the end.
    static bool take16(const std::string& b, std::size_t& pos, uint16_t& v);
    static bool takeStr(const std::string& b, std::size_t& pos, std::string& s);

private:
    void serve(int fd, int index);
    void serveBenchmark(int fd, int index);
    void write(const std::string& bytes);
    void handle(int index, Frame& f);
    void writeTo(int index, const std::string& bytes);
    std::string publishFrame(const std::string& topic, const std::string& sender, uint16_t id, int qos,
                             const std::string& payload);
    bool serveConnect(int index, Frame& f);
    bool servePublish(int index, Frame& f);
    bool serveQuery(int index, Frame& f);
    // Files `m` in `receiver`'s mailbox (fresh send time) and delivers it as set.
    void deliver(const std::string& receiver, com::tokalo::sdk::DownStreamMessage m);
    // Delivers the social service's discussion notices as "TK:DizNtf" messages.
    void deliverNotices();
    std::string userOf(int index);
    int connectionOf(const std::string& user);

    LoopbackServer server_;
    std::atomic<bool> benchmarkMode_{false};
    std::mutex mutex_;
    std::vector<Frame> frames_;
    int clientFd_ = -1;
    std::string userId_ = "user-1";
    std::string queryPayload_ = "answer";
    std::atomic<bool> queryPayloadChanged_{false};
    std::mutex writeMutex_;
    std::map<int, int> fds_;  // connection index -> socket, guarded by writeMutex_
    // The trickled connection (-1: none) and its bytes waiting, guarded by
    // writeMutex_.
    int trickleIndex_ = -1;
    std::string trickleWaiting_;

    // Messaging service state, guarded by mutex_.
    std::atomic<bool> serving_{false};
    std::atomic<int> delivery_{0};
    std::map<std::string, std::string> tokenUsers_;
    std::map<std::string, int> refusedTokens_;
    std::map<int, std::string> connectionUsers_;
    std::map<std::string, std::vector<com::tokalo::sdk::DownStreamMessage>> mailboxes_;
    std::map<std::string, std::string> topicAnswers_;
    std::map<std::string, int> topicStatuses_;
    bool holdPulls_ = false;
    std::vector<std::pair<int, std::string>> heldPulls_;  // connection index, frame
    int64_t lastSendTime_ = 0;
};

}  // namespace testsupport

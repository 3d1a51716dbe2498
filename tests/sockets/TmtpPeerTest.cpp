// The TMTP test peer follows the protocol where the client's tests rely on
// it: a length field no frame can have closes the connection (instead of
// crashing the peer), a frame with a bad checksum or signature is recorded
// but never answered, and a qos-0 publish is never acknowledged.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/Crypto.h"
#include "support/Eventually.h"
#include "support/messaging/TmtpPeer.h"

namespace {
using testsupport::TmtpPeer;

class RawClient {
public:
    explicit RawClient(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // What arrives within `ms`; "closed" is set when the peer closed.
    // What arrives until `ms` pass without more; the first bytes are waited
    // for `firstMs` when given (an answer a busy machine may be slow with).
    std::string receive(int ms, bool* closed, int firstMs = -1) {
        std::string got;
        *closed = false;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, got.empty() && firstMs >= 0 ? firstMs : ms) > 0) {
            char buf[256];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                *closed = true;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A CONNECT body the peer answers (its contents do not matter to it).
std::string connectFrame() {
    return TmtpPeer::frame(0x10, TmtpPeer::str("Tokalo") + std::string("\x03\xC2\x0A\x00", 4) + TmtpPeer::str("dev"));
}

TEST(TmtpPeerTest, ALengthFieldOfElevenBytesClosesTheConnection) {
    TmtpPeer peer;
    ASSERT_TRUE(peer.start());
    RawClient c(peer.port());
    ASSERT_TRUE(c.connected());
    c.send(std::string("\x30\x00", 2) + std::string(10, '\xFF') + std::string(1, '\x01'));
    bool closed = false;
    EXPECT_EQ(c.receive(2000, &closed), "");
    EXPECT_TRUE(closed);
    // The peer still serves others.
    RawClient next(peer.port());
    ASSERT_TRUE(next.connected());
    next.send(connectFrame());
    EXPECT_TRUE(testsupport::eventually([&] { return peer.framesOfType(1).size() == 1; }));
    peer.stop();
}

TEST(TmtpPeerTest, FramesWithABadChecksumOrSignatureAreNotAnswered) {
    TmtpPeer peer;
    ASSERT_TRUE(peer.start());
    std::string badChecksum = connectFrame();
    badChecksum[1] = static_cast<char>(badChecksum[1] ^ 0x01);
    // A PUBLISH whose signature bytes are not the digest of its body.
    std::string badSignature =
        TmtpPeer::frame(0x32, std::string(8, 'x') + TmtpPeer::str("p") + TmtpPeer::str("t") + TmtpPeer::be16(5) + "y");
    for (bool answerCorrupt : {false, true}) {
        SCOPED_TRACE(answerCorrupt ? "old behaviour" : "protocol");
        peer.answerCorruptFrames = answerCorrupt;
        for (const std::string& frame : {badChecksum, badSignature}) {
            RawClient c(peer.port());
            ASSERT_TRUE(c.connected());
            c.send(frame);
            bool closed = false;
            // Silence is believed after 0.3 s; an answer may take longer.
            std::string answer = c.receive(300, &closed, answerCorrupt ? 10000 : 300);
            EXPECT_EQ(answer.empty(), !answerCorrupt);
        }
    }
    auto frames = peer.frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FALSE(frames[0].checksumOk);
    EXPECT_FALSE(frames[1].signatureOk);
    peer.stop();
}

// A PUBLISH signed as the client signs it (the peer checks the signature).
std::string signedPublish(int qos, const std::string& topic) {
    std::string rest = TmtpPeer::str(topic) + TmtpPeer::str("bob") + TmtpPeer::be16(7) + "payload";
    std::string zeroed = std::string(8, '\0') + rest;
    std::string digest = platform::md5Hex(zeroed.substr(0, zeroed.size() - 8));
    return TmtpPeer::frame(static_cast<unsigned char>(0x30 | (qos << 1)), digest.substr(16, 8) + rest);
}

TEST(TmtpPeerTest, OnlyPublishesAboveQosZeroAreAcknowledgedUnlessAsked) {
    struct Case {
        bool service;  // playing the messaging service, or answering plainly
        int qos;
        bool ackQos0;
        bool acknowledged;
    } table[] = {
        {false, 0, false, false}, {false, 1, false, true}, {false, 2, false, true}, {false, 0, true, true},
        {true, 0, false, false},  {true, 1, false, true},  {true, 0, true, true},
    };
    TmtpPeer peer;
    ASSERT_TRUE(peer.start());
    for (const Case& c : table) {
        SCOPED_TRACE((c.service ? "service, qos " : "plain, qos ") + std::to_string(c.qos) +
                     (c.ackQos0 ? ", qos 0 acknowledged" : ""));
        peer.serveMessages(c.service);
        peer.ackQos0Publishes = c.ackQos0;
        RawClient client(peer.port());
        ASSERT_TRUE(client.connected());
        client.send(signedPublish(c.qos, c.qos == 0 ? "ppMsgS" : "ppMsgP"));
        bool closed = false;
        std::string answer = client.receive(300, &closed, c.acknowledged ? 10000 : 300);
        EXPECT_EQ(!answer.empty(), c.acknowledged);
        if (!answer.empty()) {
            EXPECT_EQ(static_cast<unsigned char>(answer[0]), 0x40);  // PUBACK
        }
    }
    for (const auto& f : peer.framesOfType(3)) EXPECT_TRUE(f.signatureOk);
    peer.stop();
}

}  // namespace

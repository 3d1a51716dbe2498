// Fixture for the group, chat-room, discussion and user commands: alice's
// client connected through the real transport to the TMTP peer (serving
// messages and its social state) on 127.0.0.1, on the manual clock, and one
// listener of every kind that writes each call as a line of text.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "protocol-stack/tksdk/Listeners.h"

namespace coretest {

// Lines: "ack <status>", "biz <status> <value>", "user <id>|<name>|<portrait>",
// "error <code>", "created <id>", "discussion <id>|<name>|<creator>|<members
// with , for newlines>|<category>|<invite status>", "blacklist <ids with ,>"
// or "blacklist (null)", "quiet <start>|<span>", "complete <code> <text>"
// (file transfers; progress is not recorded), "connect <code> <user id>".
class Answers : public PublishAckListener,
                public ConnectAckListener,
                public ImageListener,
                public BizAckListener,
                public UserInfoListener,
                public PushSettingListener,
                public CreateDiscussionListener,
                public DiscussionInfoListener,
                public BlacklistInfoListener {
public:
    void OnPublishAck(int status) override;
    void OnAck(int status, int value) override;
    void OnResponse(const char* userId, const char* name, const char* portraitUri) override;
    void OnError(int code) override;
    void OnCreated(const char* discussionId) override;
    void OnDiscussionInfo(const CDiscussionRecord& d) override;
    void OnBlacklistInfo(const char* userIds) override;
    void OnPushSetting(const char* startTime, int spanMinutes) override;
    void OnProgress(int) override {}
    void OnComplete(int code, const char* text) override;
    void OnConnectAck(int code, const char* userId) override;

    std::vector<std::string> lines();
    std::size_t size();

private:
    void add(std::string line);
    std::mutex m_;
    std::vector<std::string> lines_;
};

class SocialTest : public CoreTest {
protected:
    void SetUp() override;
    // Runs `start` and returns the one answer it brings (waiting in real
    // time); "(none)" when no answer came, "(many)" when more than one did.
    std::string answerOf(const std::function<void()>& start);
    // The QUERY frames the peer received on `topic`, oldest first.
    std::vector<testsupport::TmtpPeer::Frame> queries(const std::string& topic);
    // The newest QUERY on `topic` (an empty frame when none).
    testsupport::TmtpPeer::Frame lastQuery(const std::string& topic);
    // Stores a received text in (target, category) and its conversation.
    void storeText(const std::string& target, int32_t category, const std::string& text);
    // The number of stored messages and of conversation rows of (target, category).
    int storedMessages(const std::string& target, int32_t category);
    int storedConversations(const std::string& target, int32_t category);
    std::string storedDiscussion(const std::string& id);

    Answers answers_;
};

}  // namespace coretest

// The chat's sender on its own, against the navigation, TMTP and storage
// peers (alice signed in, bob the other side), with a recording host in place
// of the chat screen: what it sends and lists, the rows' status as the
// results come, the sending count, and a failed message resent.
#include <gtest/gtest.h>

#include <any>
#include <map>

#include "KitFixture.h"
#include "messaging/kit/TKChatMessageSender.h"
#include "messaging/kit/TKMessageCell.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "platform/NotificationCenter.h"

using namespace platform;

namespace {

// The chat screen as the sender sees it: a list of messages, recorded.
struct SenderHost : TKChatMessageSenderHost {
    std::vector<std::shared_ptr<TKMessage>> listed;
    std::vector<bool> fromTextField;
    int reloads = 0;
    // Set: what goes out is dropped.
    bool dropAll = false;

    std::shared_ptr<TKMessageContent> willSendMessage(std::shared_ptr<TKMessageContent> content) override {
        return dropAll ? nullptr : content;
    }
    void listSentMessage(const std::shared_ptr<TKMessage>& message, bool fromField) override {
        listed.push_back(message);
        fromTextField.push_back(fromField);
    }
    std::int64_t indexOfListedMessage(std::int64_t messageId) const override {
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (listed[i]->messageId == messageId) return static_cast<std::int64_t>(i);
        return -1;
    }
    void removeListedMessageAt(std::size_t index) override { listed.erase(listed.begin() + static_cast<long>(index)); }
    void reloadListedMessages() override { ++reloads; }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto& m : listed)
            if (auto* t = dynamic_cast<TKTextMessage*>(m->content.get())) out.push_back(t->content.value_or(""));
        return out;
    }
};

class ChatMessageSenderTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        TKIM::connectWithToken(
            "tok-a", [this](const std::string& user) { connected_ = user; }, [](std::int64_t) {});
        ASSERT_TRUE(runUntil([&] { return !connected_.empty(); }));
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(
            tkchat::kCellStatusNotification,
            [this](const Notification& n) {
                auto* id = n.info<std::int64_t>(tkchat::kMessageIdKey);
                auto* type = n.info<std::string>(tkchat::kNotificationTypeKey);
                if (id && type) statuses_[*id].push_back(*type);
            },
            this);
        center.addObserver(
            tkchat::kNormalStatus, [this](const Notification&) { ++idle_; }, this);
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        KitTest::TearDown();
    }
    std::shared_ptr<TKChatMessageSender> makeSender(std::uint64_t type = 1, const std::string& target = "bob") {
        return std::make_shared<TKChatMessageSender>(host_, type, target);
    }
    // The main loop and the manual clock run until `cond` holds.
    bool tickMain(const std::function<bool()>& cond, double maxSeconds = 15, double step = 0.25) {
        for (double t = 0; t <= maxSeconds; t += step) {
            if (runUntil(cond, 0.05)) return true;
            advance(step);
        }
        return runUntil(cond, 2);
    }
    // The statuses told to the row of `messageId`, in order.
    std::vector<std::string> statusesOf(std::int64_t messageId) { return statuses_[messageId]; }

    std::string connected_;
    std::shared_ptr<SenderHost> host_ = std::make_shared<SenderHost>();
    std::map<std::int64_t, std::vector<std::string>> statuses_;
    int idle_ = 0;
};

TEST_F(ChatMessageSenderTest, ATextIsSentListedAndItsRowFollowsTheSend) {
    auto sender = makeSender();
    sender->sendText("王老师好");
    ASSERT_EQ(host_->texts(), std::vector<std::string>{"王老师好"});
    EXPECT_EQ(host_->fromTextField, std::vector<bool>{true});
    std::int64_t id = host_->listed[0]->messageId;
    EXPECT_EQ(statusesOf(id), std::vector<std::string>{tkchat::kSendBegin});
    EXPECT_TRUE(sender->isSending());
    ASSERT_TRUE(tickMain([&] { return !sender->isSending(); }));
    EXPECT_EQ(statusesOf(id), (std::vector<std::string>{tkchat::kSendBegin, tkchat::kSendFinish}));
    EXPECT_EQ(idle_, 1);
    auto stored = client().getLatestMessages(1, "bob", 5);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front()->messageId, id);

    // Blanks only, or nothing, are not sent; a content that is not typed text
    // is not from the field.
    sender->sendText("   ");
    sender->sendText("");
    EXPECT_EQ(host_->listed.size(), 1u);
    sender->send(TKInformationNotificationMessage::notificationWithMessage("note", std::nullopt));
    ASSERT_EQ(host_->listed.size(), 2u);
    EXPECT_FALSE(host_->fromTextField[1]);
    ASSERT_TRUE(tickMain([&] { return !sender->isSending(); }));
}

TEST_F(ChatMessageSenderTest, WhatTheHostDropsIsNotSent) {
    auto sender = makeSender();
    host_->dropAll = true;
    EXPECT_EQ(sender->send(TKTextMessage::messageWithContent("dropped")), nullptr);
    EXPECT_TRUE(host_->listed.empty());
    EXPECT_FALSE(sender->isSending());
    auto stored = client().getLatestMessages(1, "bob", 5);
    EXPECT_TRUE(!stored || stored->empty());
}

// Two sends in flight: the first result leaves the second one counted; the
// chat goes back to its normal status only after the last.
TEST_F(ChatMessageSenderTest, TheSendingCountCountsOverlappingSends) {
    auto sender = makeSender();
    tmtp_.ackPublish = false;
    sender->sendText("one");
    sender->sendText("two");
    EXPECT_EQ(sender->sendingCount(), 2);
    sender->responseSendMessageStatus(0, host_->listed[0]->messageId);
    ASSERT_TRUE(runUntil([&] { return sender->sendingCount() == 1; }));
    EXPECT_EQ(idle_, 0) << "one send is still in flight";
    sender->responseSendMessageStatus(0, host_->listed[1]->messageId);
    ASSERT_TRUE(runUntil([&] { return !sender->isSending(); }));
    EXPECT_EQ(idle_, 1);
    EXPECT_EQ(statusesOf(host_->listed[1]->messageId).back(), tkchat::kSendFinish);
    // Progress and a failure reach the row; a result for a gone sender
    // changes nothing.
    sender->responseProgress(40, 7);
    sender->responseError(3, 7);
    sender->responseError(0, 7);
    ASSERT_TRUE(runUntil([&] { return statusesOf(7).size() == 2; }));
    EXPECT_EQ(statusesOf(7), (std::vector<std::string>{tkchat::kSendProgress, tkchat::kSendFail}));
    std::weak_ptr<TKChatMessageSender> weak = sender;
    sender->responseError(3, 8);
    sender.reset();
    EXPECT_TRUE(weak.expired());
    ui.run();
    EXPECT_TRUE(statusesOf(8).empty());
}

// A failed text is resent as a new message: the failed one leaves the store
// and the list, the new one is sent; one no longer listed changes nothing.
TEST_F(ChatMessageSenderTest, AFailedTextIsResent) {
    auto sender = makeSender();
    tmtp_.ackStatus = 1;
    sender->sendText("first");
    sender->sendText("second");
    ASSERT_TRUE(tickMain([&] { return !sender->isSending(); }));
    ASSERT_EQ(host_->listed.size(), 2u);
    std::int64_t firstId = host_->listed[0]->messageId, failedId = host_->listed[1]->messageId;
    EXPECT_EQ(statusesOf(failedId).back(), tkchat::kSendFail);

    tmtp_.ackStatus = 0;
    sender->resend(host_->listed[1]);
    EXPECT_EQ(host_->texts(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(host_->listed[0]->messageId, firstId);
    std::int64_t resentId = host_->listed[1]->messageId;
    EXPECT_NE(resentId, failedId);
    EXPECT_EQ(host_->reloads, 1);
    ASSERT_TRUE(tickMain([&] { return !sender->isSending(); }));
    EXPECT_EQ(statusesOf(resentId).back(), tkchat::kSendFinish);
    auto stored = client().getLatestMessages(1, "bob", 5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u) << "the failed one left the store";
    for (auto& m : *stored) EXPECT_NE(m->messageId, failedId);

    auto gone = TKMessage::initWithType(1, "bob", 1, 999999, TKTextMessage::messageWithContent("gone"));
    sender->resend(gone);
    EXPECT_EQ(host_->listed.size(), 2u);
    EXPECT_EQ(host_->reloads, 1);
}

// The receiver refuses (405): the message counts as delivered and the
// notice is sent into the same conversation and listed.
TEST_F(ChatMessageSenderTest, TheRefusalNoticeIsListedInTheSameConversation) {
    auto sender = makeSender(3, "g1");
    tmtp_.ackStatus = 405;
    sender->sendText("hello");
    std::int64_t id = host_->listed[0]->messageId;
    ASSERT_TRUE(tickMain([&] { return host_->listed.size() == 2 && !sender->isSending(); }));
    auto notice = host_->listed[1];
    ASSERT_TRUE(dynamic_cast<TKInformationNotificationMessage*>(notice->content.get()));
    EXPECT_EQ(notice->conversationType, 3u);
    EXPECT_EQ(notice->targetId, "g1");
    EXPECT_FALSE(host_->fromTextField[1]);
    EXPECT_EQ(statusesOf(id).back(), tkchat::kSendFinish);
}

}  // namespace

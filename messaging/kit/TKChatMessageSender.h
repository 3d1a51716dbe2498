// What the chat screen sends: texts, emoji, pictures, voice, locations and
// rich content into one conversation, a failed own message again, and the
// library's results for each, told to the message's row as cell-status
// notifications. It counts the sends in flight: a chat with one still going
// stays in the data centre's list of chat screens.
//
// The chat screen owns it and is its host: the host may change or drop what
// goes out, lists what was sent and keeps the list the resends look in.
// Sends and resends are made on the main thread; the library's results come
// on its threads and are carried to the main loop, while the sender exists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "messaging/lib/TKIMClient.h"

namespace platform {
class Image;
}

// The chat screen as the sender sees it.
class TKChatMessageSenderHost {
public:
    virtual ~TKChatMessageSenderHost() = default;
    // What goes out, changed or dropped (nullptr) by the host. Called on the
    // main thread for a send, on the library's thread for the refusal notice.
    virtual std::shared_ptr<TKMessageContent> willSendMessage(std::shared_ptr<TKMessageContent> content) = 0;
    // A message just sent, or the refusal notice, joins the list; a text
    // message (`fromTextField`) also leaves the input field and its draft.
    virtual void listSentMessage(const std::shared_ptr<TKMessage>& message, bool fromTextField) = 0;
    // The row of a listed message (-1: not listed), its removal, and the
    // list drawn again after a resend.
    virtual std::int64_t indexOfListedMessage(std::int64_t messageId) const = 0;
    virtual void removeListedMessageAt(std::size_t index) = 0;
    virtual void reloadListedMessages() = 0;
};

class TKChatMessageSender : public std::enable_shared_from_this<TKChatMessageSender> {
public:
    static constexpr const char* kRefusedNotice = "您的消息已发出，但是被对方拒收。";

    TKChatMessageSender(std::weak_ptr<TKChatMessageSenderHost> host, std::uint64_t conversationType,
                        std::string targetId);

    // Sends in flight, by message: overlapping sends keep the chat listed
    // until the last result. A result for a message no longer in flight (an
    // acknowledgement that came after the send was reported failed) changes
    // its row only.
    bool isSending() const { return !sending_.empty(); }
    int sendingCount() const { return static_cast<int>(sending_.size()); }

    // `content` as the host lets it go out; the message listed, or nothing.
    std::shared_ptr<TKMessage> send(std::shared_ptr<TKMessageContent> content);
    // A text of only spaces is not sent.
    static bool isAllBackspaceChar(const std::string& text);
    void sendText(const std::string& text);
    void sendImage(const std::shared_ptr<platform::Image>& image);
    void sendLocation(const std::shared_ptr<platform::Image>& mapImage, double latitude, double longitude,
                      const std::optional<std::string>& locationName);
    // A failed own message, found in the host's list by its id, is sent again
    // as a new message; the failed one leaves the store and the list only
    // once its replacement could be made (a picture whose file is gone stays).
    void resend(const std::shared_ptr<TKMessage>& message);

    // The library's send results (any thread).
    void responseSendMessageStatus(std::int64_t status, std::int64_t messageId);
    void responseProgress(std::int32_t percent, std::int64_t messageId);
    void responseError(std::int32_t code, std::int64_t messageId);

private:
    class Relay;
    void postCellStatus(std::int64_t messageId, const char* type, std::optional<std::int32_t> progress = {});
    // `f(sender)` on the main loop, while the sender exists.
    template <class F>
    void onMain(F f);

    std::weak_ptr<TKChatMessageSenderHost> host_;
    const std::uint64_t conversationType_;
    const std::string targetId_;
    std::multiset<std::int64_t> sending_;  // the ids of the messages in flight
    std::shared_ptr<Relay> relay_;
};

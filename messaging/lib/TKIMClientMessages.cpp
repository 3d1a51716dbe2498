// TKIMClient: sending, inserting, receiving and reading messages; drafts,
// conversations and unread counts.
#include <typeinfo>

#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKIMListeners.h"
#include "messaging/lib/TKJSONConverter.h"
#include "messaging/lib/detail/TKIMState.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "protocol-stack/tksdk/TkEntries.h"

namespace {

// Conversation types go to the store as its int32 category id by a plain cast.
int32_t category(uint64_t conversationType) {
    return static_cast<int32_t>(conversationType);
}

// The elements of "result" in a store answer; nothing when the text does not
// parse.
std::optional<platform::Json> resultArray(const CTextBuffer& buffer) {
    // A top-level value that is not an object is refused the same way as unparsable text.
    auto parsed = TKJSONConverter::dictionaryWithJSONString(buffer.Text());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return platform::jArray(*parsed, "result");
}

// Elements that do not form a message are dropped, so the list may be shorter than result. An
// empty list means the answer parsed but held no messages, while nullopt means it did not parse.
std::optional<std::vector<std::shared_ptr<TKMessage>>> messagesOf(const CTextBuffer& buffer) {
    auto result = resultArray(buffer);
    if (!result) return std::nullopt;
    std::vector<std::shared_ptr<TKMessage>> out;
    for (const auto& element : *result) {
        if (auto m = TKMessage::messageWithJSON(element)) out.push_back(m);
    }
    return out;
}

// Same as messagesOf, for conversations: unusable elements are skipped.
std::optional<std::vector<std::shared_ptr<TKConversation>>> conversationsOf(const CTextBuffer& buffer) {
    auto result = resultArray(buffer);
    if (!result) return std::nullopt;
    std::vector<std::shared_ptr<TKConversation>> out;
    for (const auto& element : *result) {
        if (auto c = TKConversation::conversationWithProperties(element)) out.push_back(c);
    }
    return out;
}

// A type list is refused when it is empty or longer than kMaxConversationTypes; callers then
// return nullopt, false or 0 without asking the store.
bool refusedTypes(const std::vector<int32_t>& types) {
    return types.empty() || types.size() > TKIMClient::kMaxConversationTypes;
}

}  // namespace

// ---- Sending -----------------------------------------------------------------------------

namespace {
// ByFlag saves a row only when the content class's persistentFlag carries the TKPersistentStore
// bit; Always saves every time.
enum class StoreRule { ByFlag, Always };

// Common path for sendMessage, sendNotification and sendStatus: builds the outgoing message, saves
// it if the rule says so, then hands the encoded content to sendThroughCore. A message that is not
// saved keeps messageId 0, and that 0 is what the core and the listener's status reports carry.
std::shared_ptr<TKMessage> send(uint64_t type, const std::string& targetId, std::shared_ptr<TKMessageContent> content,
                                std::shared_ptr<TKSendMessageDelegate> delegate, TKObject object, StoreRule rule) {
    auto m = TKMessage::initWithType(type, targetId, TKMessageDirectionSend, 0, content);
    m->senderUserId = tkdetail::currentUserId();
    m->sentStatus = TKSentStatusSending;
    auto listener = std::make_unique<TKSendMessageListener>(std::move(delegate), std::move(object));
    tkdetail::EncodedContent encoded = tkdetail::encodeContent(*content);
    m->objectName = encoded.objectName.value_or("");
    // A class with no persistentFlag counts as 0, so under ByFlag its content is sent without a
    // row.
    bool store = rule == StoreRule::Always || (content->klass().persistentFlag.value_or(0) & TKPersistentStore);
    int64_t id = 0;
    if (store) {
        id = SaveMessage(targetId.c_str(), category(type), encoded.objectName ? encoded.objectName->c_str() : nullptr,
                         m->senderUserId.c_str(), encoded.json ? encoded.json->c_str() : nullptr,
                         encoded.pushText ? encoded.pushText->c_str() : nullptr);
    }
    m->messageId = id;
    // The listener needs the message before sending, since sendThroughCore can answer at once with
    // an error that reports the message id.
    listener->setMessage(m);
    tkdetail::sendThroughCore(targetId, category(type), encoded, id, std::move(listener));
    return m;
}
}  // namespace

// Returns nullptr for an empty target or null content. Only contents whose dynamic type is exactly
// TKImageMessage take the upload path; a subclass of it is sent as ordinary content.
std::shared_ptr<TKMessage> TKIMClient::sendMessage(uint64_t conversationType, const std::string& targetId,
                                                   std::shared_ptr<TKMessageContent> content,
                                                   std::shared_ptr<TKSendMessageDelegate> delegate, TKObject object) {
    if (targetId.empty() || !content) return nullptr;
    const TKMessageContent& c = *content;
    if (typeid(c) == typeid(TKImageMessage)) {
        return uploadMediaFile(targetId, conversationType, std::static_pointer_cast<TKImageMessage>(content),
                               std::move(delegate), std::move(object));
    }
    return send(conversationType, targetId, std::move(content), std::move(delegate), std::move(object),
                StoreRule::ByFlag);
}

// Unlike sendMessage, notifications are always saved whatever their persistence flag, and an image
// content here is sent without an upload.
std::shared_ptr<TKMessage> TKIMClient::sendNotification(uint64_t conversationType, const std::string& targetId,
                                                        std::shared_ptr<TKMessageContent> content,
                                                        std::shared_ptr<TKSendMessageDelegate> delegate,
                                                        TKObject object) {
    if (targetId.empty() || !content) return nullptr;
    return send(conversationType, targetId, std::move(content), std::move(delegate), std::move(object),
                StoreRule::Always);
}

// Same rule as sendNotification: always saved, never uploaded.
std::shared_ptr<TKMessage> TKIMClient::sendStatus(uint64_t conversationType, const std::string& targetId,
                                                  std::shared_ptr<TKMessageContent> content,
                                                  std::shared_ptr<TKSendMessageDelegate> delegate, TKObject object) {
    if (targetId.empty() || !content) return nullptr;
    return send(conversationType, targetId, std::move(content), std::move(delegate), std::move(object),
                StoreRule::Always);
}

// Writes a message into the local store without sending it. When senderId is the current user the
// message is outgoing and marked sent; otherwise it is incoming and marked as inserted for another
// sender.
std::shared_ptr<TKMessage> TKIMClient::insertMessage(uint64_t conversationType, const std::string& targetId,
                                                     const std::string& senderId,
                                                     std::shared_ptr<TKMessageContent> content) {
    if (targetId.empty() || senderId.empty() || !content) return nullptr;
    bool own = senderId == tkdetail::currentUserId();
    auto m = TKMessage::initWithType(conversationType, targetId,
                                     own ? TKMessageDirectionSend : TKMessageDirectionReceive, 0, content);
    m->senderUserId = senderId;
    // Clock reading multiplied by 1000 and truncated to an integer.
    m->receivedTime = static_cast<int64_t>(platform::clock().now() * 1000);
    m->sentStatus = own ? TKSentStatusSent : TKSentStatusInsertedForOther;
    tkdetail::EncodedContent encoded = tkdetail::encodeContent(*content);
    // The store files messages by object name: a content without one is not
    // stored.
    if (!encoded.objectName) return nullptr;
    m->objectName = *encoded.objectName;
    m->messageId = InsertMessage(targetId.c_str(), category(conversationType), encoded.objectName->c_str(),
                                 senderId.c_str(), encoded.json ? encoded.json->c_str() : nullptr,
                                 encoded.pushText ? encoded.pushText->c_str() : nullptr);
    m->receivedStatus = TKReceivedStatusUnread;
    // The store row gets the same sent status as the returned object; the unread received status
    // is set on the object only.
    SetSendStatus(m->messageId, static_cast<int>(m->sentStatus));
    return m;
}

// There is one receive listener per process, so a later call replaces the delegate and object. The
// delegate is held weakly: messages arriving after it is destroyed reach nobody.
void TKIMClient::setReceiveMessageDelegate(std::weak_ptr<TKReceiveMessageDelegate> delegate, TKObject object) {
    auto& listener = TKReceiveMessageListener::shared();
    listener.setDelegate(std::move(delegate), std::move(object));
    SetMessageListener(&listener);
}

// ---- Reading -------------------------------------------------------------------------------

std::optional<std::vector<std::shared_ptr<TKMessage>>> TKIMClient::getHistoryMessages(uint64_t conversationType,
                                                                                      const std::string& targetId,
                                                                                      int64_t oldestMessageId,
                                                                                      int32_t count) {
    // oldestMessageId -1 is accepted (getLatestMessages passes it); anything below -1, a count
    // under 1, an empty target or a store failure returns nullopt.
    if (targetId.empty() || count < 1 || oldestMessageId < -1) return std::nullopt;
    CTextBuffer buffer;
    if (!GetPagedMessage(targetId.c_str(), category(conversationType), oldestMessageId, count, &buffer))
        return std::nullopt;
    return messagesOf(buffer);
}

std::optional<std::vector<std::shared_ptr<TKMessage>>> TKIMClient::getHistoryMessages(uint64_t conversationType,
                                                                                      const std::string& targetId,
                                                                                      const std::string& objectName,
                                                                                      int64_t oldestMessageId,
                                                                                      int32_t count) {
    if (targetId.empty() || objectName.empty() || count < 1 || oldestMessageId < -1) return std::nullopt;
    CTextBuffer buffer;
    if (!GetHistoryMessages(targetId.c_str(), category(conversationType), objectName.c_str(), oldestMessageId, count,
                            &buffer))
        return std::nullopt;
    return messagesOf(buffer);
}

std::optional<std::vector<std::shared_ptr<TKMessage>>> TKIMClient::getLatestMessages(uint64_t conversationType,
                                                                                     const std::string& targetId,
                                                                                     int32_t count) {
    // Starts from -1 rather than a real message id.
    return getHistoryMessages(conversationType, targetId, -1, count);
}

bool TKIMClient::deleteMessages(const std::vector<int64_t>& messageIds) {
    // Between 1 and kMaxDeleteIds ids are accepted; the store reports success as nonzero.
    if (messageIds.empty() || messageIds.size() > kMaxDeleteIds) return false;
    return DeleteMessage(messageIds.data(), static_cast<int>(messageIds.size())) != 0;
}

bool TKIMClient::clearMessages(uint64_t conversationType, const std::string& targetId) {
    // This and the unread, status, removal and top-flag calls below return false for an empty
    // target without touching the store, and treat a nonzero store result as success.
    return !targetId.empty() && ClearMessages(targetId.c_str(), category(conversationType)) != 0;
}

bool TKIMClient::clearMessagesUnreadStatus(uint64_t conversationType, const std::string& targetId) {
    return !targetId.empty() && ClearUnread(targetId.c_str(), category(conversationType)) != 0;
}

bool TKIMClient::setMessageExtra(int64_t messageId, const std::string& value) {
    // Only positive ids and non-empty values reach the store, so a message with id 0, which was
    // never saved, is refused.
    return messageId > 0 && !value.empty() && SetTextMessageExtra(messageId, value.c_str()) != 0;
}

bool TKIMClient::setMessageReceivedStatus(int64_t messageId, uint64_t receivedStatus) {
    return messageId > 0 && SetReadStatus(messageId, static_cast<int>(receivedStatus)) != 0;
}

bool TKIMClient::removeConversation(uint64_t conversationType, const std::string& targetId) {
    return !targetId.empty() && RemoveConversation(targetId.c_str(), category(conversationType)) != 0;
}

bool TKIMClient::saveTextMessageDraft(uint64_t conversationType, const std::string& targetId,
                                      const std::optional<std::string>& content) {
    if (targetId.empty()) return false;
    // A missing content is saved as an empty draft, which is also how clearTextMessageDraft works.
    return SetTextMessageDraft(targetId.c_str(), category(conversationType), content ? content->c_str() : "") != 0;
}

std::optional<std::string> TKIMClient::getTextMessageDraft(uint64_t conversationType, const std::string& targetId) {
    if (targetId.empty()) return std::nullopt;
    CTextBuffer buffer;
    // A read that succeeds but leaves the buffer without data also yields nullopt.
    if (!GetTextMessageDraft(targetId.c_str(), category(conversationType), &buffer) || !buffer.Data())
        return std::nullopt;
    return buffer.Text();
}

bool TKIMClient::clearTextMessageDraft(uint64_t conversationType, const std::string& targetId) {
    return saveTextMessageDraft(conversationType, targetId, std::string());
}

std::optional<std::vector<std::shared_ptr<TKConversation>>> TKIMClient::getConversationList(
    const std::vector<int32_t>& conversationTypes) {
    if (refusedTypes(conversationTypes)) return std::nullopt;
    CTextBuffer buffer;
    if (!GetConversationList(conversationTypes.data(), static_cast<int>(conversationTypes.size()), &buffer))
        return std::nullopt;
    return conversationsOf(buffer);
}

bool TKIMClient::clearConversations(const std::vector<int32_t>& conversationTypes) {
    if (refusedTypes(conversationTypes)) return false;
    return ClearConversations(conversationTypes.data(), static_cast<int>(conversationTypes.size())) != 0;
}

// Only the first parsed conversation is returned; an empty or unparsable answer gives nullptr.
std::shared_ptr<TKConversation> TKIMClient::getConversation(uint64_t conversationType, const std::string& targetId) {
    if (targetId.empty()) return nullptr;
    CTextBuffer buffer;
    if (!GetConversation(targetId.c_str(), category(conversationType), &buffer)) return nullptr;
    auto list = conversationsOf(buffer);
    if (!list || list->empty()) return nullptr;
    return list->front();
}

// isTop goes to the store as 1 or 0.
bool TKIMClient::setConversationToTop(uint64_t conversationType, const std::string& targetId, bool isTop) {
    return !targetId.empty() && SetIsTop(targetId.c_str(), category(conversationType), isTop ? 1 : 0) != 0;
}

int64_t TKIMClient::getTotalUnreadCount() {
    return GetTotalUnreadCount();
}

// An empty target gives 0, the same value as a conversation with nothing unread.
int64_t TKIMClient::getUnreadCount(uint64_t conversationType, const std::string& targetId) {
    if (targetId.empty()) return 0;
    return GetUnreadCount(targetId.c_str(), category(conversationType));
}

// A refused type list also gives 0.
int64_t TKIMClient::getUnreadCount(const std::vector<int32_t>& conversationTypes) {
    if (refusedTypes(conversationTypes)) return 0;
    return GetCateUnreadCount(conversationTypes.data(), static_cast<int>(conversationTypes.size()));
}

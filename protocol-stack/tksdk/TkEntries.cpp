/*
 * Exposes the core's flat entry functions: creating the process's client, connecting and
 * disconnecting, setting listeners, sending a message, and a set of store operations. Each entry
 * logs its call, finds the client through Client(), checks its pointer arguments and forwards to
 * TokaloClient or its CStorage. Store entries go through OpenStore, so with no client or a closed
 * store they return 0, or -1 for counts and saved row ids. Entries that take a PublishAckListener
 * or ConnectAckListener report refusals through AnswerRefusal instead of a return value.
 * InitClient runs under a process-wide mutex and hands back an existing client before creating a
 * new one.
 */
#include "protocol-stack/tksdk/TkEntries.h"

#include <cinttypes>
#include <cstring>

#include <optional>
#include <vector>

#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/detail/EntryHelpers.h"

using tksdk::detail::Client;
using tksdk::detail::Show;

namespace {
// Created once by InitClient and kept for the life of the process.
platform::Mutex g_initMutex;

// The open store, or null (no client or no open store).
CStorage* OpenStore() {
    // Both a missing client and a client whose store is not open give null, so every store entry
    // needs only the one null check to fail early.
    TokaloClient* c = Client();
    if (!c || !c->Store().IsOpen()) return nullptr;
    return &c->Store();
}

// A null text becomes nullopt rather than an empty string, so the store receives "absent" and
// "empty" as different values.
std::optional<std::string> Opt(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Copies `count` ints into a vector; callers check for a null pointer and a count above zero
// first, so with count 3 it reads exactly categories[0..2].
std::vector<int32_t> Categories(const int* categories, int count) {
    return std::vector<int32_t>(categories, categories + count);
}
}  // namespace

TokaloClient* InitClient(const char* appKey, const char* appName, const char* deviceId, const char* localPath,
                         const char* dbPath) {
    // The lock covers the check and the creation together, so two threads calling at once cannot
    // both pass the check below.
    platform::MutexLock g(g_initMutex);
    // An existing client is returned as it is; the arguments of this call are then ignored, even
    // if they are null or differ.
    if (TokaloClient* c = Client()) return c;
    if (!appKey || !appName || !deviceId || !localPath || !dbPath) return nullptr;
    // Both paths must already exist; nothing is created here, and null comes back before any
    // client is built.
    if (!PathExists(dbPath) || !PathExists(localPath)) return nullptr;
    TkLog(100, "CC-Biz:Call InitClient(): localPath:[%s] deviceId:[%s] appid:[%s] appName:[%s]\n\n", localPath,
          deviceId, appKey, appName);
    auto* client = new TokaloClient();
    // A client whose own initialisation fails is deleted here and null returned; on success the
    // pointer is returned and never freed by this function.
    if (!client->InitClient(appKey, appName, deviceId, localPath, dbPath)) {
        delete client;
        return nullptr;
    }
    return client;
}

void SetDeviceToken(const char* token) {
    if (TokaloClient* c = Client(); c && token) c->SetDeviceToken(token);
}

void SetDevInfo(const char* manufacturer, const char* model, const char* osVersion, const char* network,
                const char* carrier) {
    if (!Client()) return;
    // Null texts become empty strings before the std::string overload of SetDevInfo is called;
    // nothing is passed on when no client exists.
    auto s = [](const char* t) { return std::string(t ? t : ""); };
    SetDevInfo(s(manufacturer), s(model), s(osVersion), s(network), s(carrier));
}

void connectTo(const char* token, Answer<ConnectAckListener> listener) {
    TkLog(101, "CC-Biz:Call connectTo(): token:[%s] \n\n", Show(token));
    // With no listener to answer, the call is dropped silently; past this point every refusal is
    // answered, kNoClient before kParameterError.
    if (!listener) return;
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!token) return AnswerRefusal(listener, tk_code::kParameterError);
    c->Connect(token, std::move(listener));
}

void disconnect(int reason) {
    TkLog(102, "CC-Biz:Call disconnect()\n\n");
    if (TokaloClient* c = Client()) c->Disconnect(reason);
}

void ShutdownClient(double seconds) {
    TkLog(102, "CC-Biz:Call ShutdownClient()\n\n");
    if (TokaloClient* c = Client()) c->Shutdown(seconds);
}

int ConnectionState() {
    TokaloClient* c = Client();
    // 0 means connected; 1 means a channel exists that is neither being destroyed nor has its
    // thread ended; 2 covers no client, no channel, or a dying one.
    if (!c) return 2;
    if (c->IsConnected()) return 0;
    TmtpChannelPtr channel = c->Channel();
    return channel && !channel->destroying && !channel->threadEnded ? 1 : 2;
}

void SetMessageListener(MessageListener* listener) {
    TkLog(103, "CC-Biz:Call SetMessageListener()\n\n");
    // A null listener is ignored rather than clearing the one already set.
    if (TokaloClient* c = Client(); c && listener) c->SetMessageListener(listener);
}

void SetExceptionListener(ExceptionListener* listener) {
    TkLog(104, "CC-Biz:Call SetExceptionListener()\n\n");
    if (TokaloClient* c = Client(); c && listener) c->SetExceptionListener(listener);
}

int RegisterMessageType(const char* objectName, int operateBits) {
    TkLog(105, "CC-Biz:Call RegisterMessageType() objName[%s] operateBits[%d]\n\n", Show(objectName), operateBits);
    TokaloClient* c = Client();
    // 0 for a missing client or object name; otherwise whatever the client's registration returns.
    if (!c || !objectName) return 0;
    return c->RegisterMessageType(objectName, operateBits);
}

void EnvironmentChangeNotify(int code, const char* data, int length, EnvironmentChangeNotifyListener* listener) {
    TkLog(106, "CC-Biz:Call EnvironmentChangeNotify() Environment changed (%d)!\n", code);
    if (TokaloClient* c = Client()) c->EnvironmentChangeNotify(code, data, length, listener);
}

void SendMessage(const char* targetId, int categoryId, int transferType, const char* objectName, const char* content,
                 const char* pushData, int64_t messageId, Answer<PublishAckListener> listener) {
    TkLog(107,
          "CC-Biz:Call SendMessage(): TargetId:[%s] categoryId:[%d] transferType:[%d] clazzname:[%s] "
          "messageId:[%" PRId64 "] \n\n",
          Show(targetId), categoryId, transferType, Show(objectName), messageId);
    TokaloClient* c = Client();
    // The answer listener is passed to AnswerRefusal for a missing client or a missing targetId,
    // objectName or content; a null pushData is not a refusal and is sent as an empty text.
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!targetId || !objectName || !content) return AnswerRefusal(listener, tk_code::kParameterError);
    c->SendMessage(targetId, categoryId, transferType, objectName, content, pushData ? pushData : "", messageId,
                   std::move(listener));
}

// ---- Store entries -------------------------------------------------------------

int64_t SaveMessage(const char* targetId, int categoryId, const char* objectName, const char* senderId,
                    const char* content, const char* pushData) {
    // For the object name "TK:ImgMsg" the log line leaves the content out; every other name,
    // including null, logs it.
    if (objectName && std::strcmp(objectName, "TK:ImgMsg") == 0)
        TkLog(110, "CC-Biz:Call SaveMessage() targetId[%s] category[%d] clazzName[%s] sender_id[%s]\n\n",
              Show(targetId), categoryId, objectName, Show(senderId));
    else
        TkLog(110, "CC-Biz:Call SaveMessage() targetId[%s] category[%d] clazzName[%s] sender_id[%s] content[%s]\n\n",
              Show(targetId), categoryId, Show(objectName), Show(senderId), Show(content));
    CStorage* store = OpenStore();
    if (!targetId || !store) return -1;
    // The saved row's status is 10 while the client is connected and 20 otherwise; the saved row
    // id is returned, or -1 for a null target or no open store.
    int32_t status = Client()->IsConnected() ? 10 : 20;
    return store->SaveMessage(targetId, categoryId, Opt(objectName), Opt(senderId), Opt(content), Opt(pushData), 0, 1,
                              status, 0, 0);
}

int64_t InsertMessage(const char* targetId, int categoryId, const char* objectName, const char* senderId,
                      const char* content, const char* pushData) {
    TkLog(128, "CC-Biz:Call InsertMessage() targetId[%s] category[%d] clazzName[%s] sender_id[%s]\n\n", Show(targetId),
          categoryId, Show(objectName), Show(senderId));
    CStorage* store = OpenStore();
    if (!targetId || !objectName || !senderId || !store) return -1;
    // The direction is 0 when the sender is the store's own user id and 1 otherwise, so a message
    // inserted under the user's own id is saved as their own; the status is always 30.
    int32_t direction = store->OwnUserId() == senderId ? 0 : 1;
    return store->SaveMessage(targetId, categoryId, Opt(objectName), Opt(senderId), Opt(content), Opt(pushData),
                              direction, 1, 30, 0, 0);
}

int GetPagedMessage(const char* targetId, int categoryId, int64_t beginId, int count, CTextBuffer* out) {
    TkLog(111, "CC-Biz:Call GetPagedMessage() targetId[%s] beginId[%" PRId64 "] count[%d] categoryId[%d] \n\n",
          Show(targetId), beginId, count, categoryId);
    CStorage* store = OpenStore();
    if (!targetId || !out || !store) return 0;
    // The store fills `out` and its true/false becomes 1/0; nothing is written to `out` when the
    // checks fail.
    return store->GetPagedMessage(targetId, categoryId, beginId, count, *out) ? 1 : 0;
}

int GetHistoryMessages(const char* targetId, int categoryId, const char* objectName, int64_t beginId, int count,
                       CTextBuffer* out) {
    TkLog(112, "CC-Biz:Call GetHistoryMessages() targetId[%s] beginId[%" PRId64 "] count[%d] categoryId[%d] \n\n",
          Show(targetId), beginId, count, categoryId);
    CStorage* store = OpenStore();
    if (!targetId || !objectName || !out || !store) return 0;
    return store->GetHistoryMessages(targetId, categoryId, objectName, beginId, count, *out) ? 1 : 0;
}

int DeleteMessage(const int64_t* ids, int count) {
    TkLog(113, "CC-Biz:Call DeleteMessage() %d\n\n", count);
    CStorage* store = OpenStore();
    // A count of zero or less is refused before any copy, so `ids` is only read for a positive
    // count.
    if (!ids || count <= 0 || !store) return 0;
    return store->DeleteMessage(std::vector<int64_t>(ids, ids + count)) ? 1 : 0;
}

int GetConversationList(const int* categories, int count, CTextBuffer* out) {
    TkLog(114, "CC-Biz:Call GetConversationList()\n\n");
    CStorage* store = OpenStore();
    if (!categories || count <= 0 || !out || !store) return 0;
    // The category array is copied into a vector for the store; the result is 1 or 0.
    return store->GetConversationList(Categories(categories, count), *out) ? 1 : 0;
}

int GetConversation(const char* targetId, int categoryId, CTextBuffer* out) {
    TkLog(115, "CC-Biz:Call GetConversation() targetId:[%s] categoryId =[%d]\n\n", Show(targetId), categoryId);
    CStorage* store = OpenStore();
    if (!targetId || !out || !store) return 0;
    return store->GetConversation(targetId, categoryId, *out) ? 1 : 0;
}

int RemoveConversation(const char* targetId, int categoryId) {
    TkLog(116, "CC-Biz:Call RemoveConversation() targetId[%s] category[%d] \n\n", Show(targetId), categoryId);
    CStorage* store = OpenStore();
    if (!targetId || !store) return 0;
    return store->RemoveConversation(targetId, categoryId) ? 1 : 0;
}

int ClearUnread(const char* targetId, int categoryId) {
    TkLog(117, "CC-Biz:Call ClearUnread() targetId[%s] category[%d]\n\n", Show(targetId), categoryId);
    CStorage* store = OpenStore();
    if (!targetId || !store) return 0;
    return store->ClearUnread(targetId, categoryId) ? 1 : 0;
}

int ClearMessages(const char* targetId, int categoryId) {
    TkLog(118, "CC-Biz:Call ClearMessages() targetId[%s] categoryId[%d]\n\n", Show(targetId), categoryId);
    CStorage* store = OpenStore();
    if (!targetId || !store) return 0;
    return store->ClearMessages(targetId, categoryId) ? 1 : 0;
}

int SetIsTop(const char* targetId, int categoryId, int top) {
    TkLog(119, "CC-Biz:Call SetIsTop() targetId[%s] category[%d] bTop[%s]\n\n", Show(targetId), categoryId,
          top ? "TRUE" : "FALSE");
    CStorage* store = OpenStore();
    if (!targetId || !store) return 0;
    return store->SetIsTop(targetId, categoryId, top) ? 1 : 0;
}

int GetTotalUnreadCount() {
    TkLog(120, "CC-Biz:Call GetTotalUnreadCount()\n\n");
    CStorage* store = OpenStore();
    // -1 stands for no client or no open store, so it cannot be confused with a real total of zero
    // unread.
    return store ? store->GetTotalUnreadCount() : -1;
}

int GetUnreadCount(const char* targetId, int categoryId) {
    TkLog(121, "CC-Biz:Call GetUnreadCount() targetId[%s] category[%d]\n\n", Show(targetId), categoryId);
    CStorage* store = OpenStore();
    // As with the total, -1 marks a refused call, here also for a null target.
    if (!targetId || !store) return -1;
    return store->GetUnreadCount(targetId, categoryId);
}

int GetCateUnreadCount(const int* categories, int count) {
    TkLog(122, "CC-Biz:Call GetCateUnreadCount()\n\n");
    CStorage* store = OpenStore();
    // Unlike the two counts above, a refused call here returns 0, which cannot be told apart from
    // a real count of zero.
    if (!categories || count <= 0 || !store) return 0;
    return store->GetCateUnreadCount(Categories(categories, count));
}

int ClearConversations(const int* categories, int count) {
    CStorage* store = OpenStore();
    if (!categories || count <= 0 || !store) return 0;
    // This entry writes no log line; it clears the conversations of every listed category in one
    // store call.
    return store->ClearConversations(Categories(categories, count)) ? 1 : 0;
}

int GetTextMessageDraft(const char* targetId, int categoryId, CTextBuffer* out) {
    TkLog(123, "CC-Biz:Call GetTextMessageDraft() targetId[%s] categoryId[%d]\n\n", Show(targetId), categoryId);
    CStorage* store = OpenStore();
    if (!targetId || !out || !store) return 0;
    return store->GetTextMessageDraft(targetId, categoryId, *out) ? 1 : 0;
}

int SetTextMessageDraft(const char* targetId, int categoryId, const char* draft) {
    TkLog(124, "CC-Biz:Call SetTextMessageDraft() targetId[%s] categoryId[%d] draftMessage[%s]\n\n", Show(targetId),
          categoryId, Show(draft));
    CStorage* store = OpenStore();
    if (!targetId || !store) return 0;
    // A null draft reaches the store as nullopt, not as an empty string.
    return store->SetTextMessageDraft(targetId, categoryId, Opt(draft)) ? 1 : 0;
}

int SetTextMessageExtra(int64_t messageId, const char* extra) {
    TkLog(125, "CC-Biz:Call SetTextMessageExtra() messageId[%" PRId64 "] extraMessage[%s]\n\n", messageId, Show(extra));
    CStorage* store = OpenStore();
    // Row ids below 1 are refused before the store is asked; the update entries that follow use
    // the same test.
    if (messageId < 1 || !store) return 0;
    return store->SetTextMessageExtra(messageId, Opt(extra)) ? 1 : 0;
}

int SetReadStatus(int64_t messageId, int readStatus) {
    TkLog(126, "CC-Biz:Call SetReadStatus() messageId[%" PRId64 "] readStatus[%d]\n\n", messageId, readStatus);
    CStorage* store = OpenStore();
    if (messageId < 1 || !store) return 0;
    return store->SetReadStatus(messageId, readStatus) ? 1 : 0;
}

int SetSendStatus(int64_t messageId, int sendStatus) {
    CStorage* store = OpenStore();
    if (messageId < 1 || !store) return 0;
    // This entry writes no log line; the status number is passed to the store unchecked.
    return store->SetSendStatus(messageId, sendStatus) ? 1 : 0;
}

int UpdateContent(int64_t messageId, const char* content) {
    TkLog(127, "CC-Biz:Call UpdateContent() messageId:[%" PRId64 "] content [%s]!\n", messageId, Show(content));
    CStorage* store = OpenStore();
    if (messageId < 1 || !store) return 0;
    // A null content reaches the store as nullopt through Opt.
    return store->UpdateContent(messageId, Opt(content)) ? 1 : 0;
}

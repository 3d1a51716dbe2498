// The entry functions of the messaging core: the flat interface the object
// API calls. Every entry reaches the one process-wide TokaloClient, checks its
// arguments and either answers at once from the user's store or starts a
// server command that answers later through the listener it was given.
//
// Conventions:
// - Texts are NUL-terminated UTF-8; a null text is a missing argument.
// - A refused entry does nothing else: no command, no store call; a
//   listener it was given hears its one answer at once: 10000 no client,
//   10002 missing (or oversize) argument with the text "Parameter error!"
//   (AnswerRefusal, Listeners.h). Without a listener nothing is answered.
// - Store entries answer on the caller's thread with the fixed failure value
//   (0, -1, false) when refused or when the store is closed.
// - Command entries return after sending; the listener hears once, on the
//   transport's thread (or before the entry returns when the send fails at
//   once, e.g. 100 "channel was freed!").
// - With the debug switch on, each entry prints "[n] CC-Biz:Call " with its
//   name and arguments.
//
// Thread contract: any application thread may call the entries.
#pragma once

#include <cstdint>

#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/Listeners.h"
#include "protocol-stack/tksdk/TokaloClient.h"

// ---- Client and connection

// The existing client unchanged, or a new one; null when an argument is
// missing or too long, or when dbPath or localPath does not exist.
TokaloClient* InitClient(const char* appKey, const char* appName, const char* deviceId, const char* localPath,
                         const char* dbPath);
void SetDeviceToken(const char* token);
void SetDevInfo(const char* manufacturer, const char* model, const char* osVersion, const char* network,
                const char* carrier);
void connectTo(const char* token, Answer<ConnectAckListener> listener);
void disconnect(int reason);
// Before the process exits: the channel destroyed and its thread waited for
// (at most `seconds`), the watchdog stopped, the store closed for good.
void ShutdownClient(double seconds);
// 0 connected; 1 connecting (a channel's thread is at work: discovering,
// connecting or retrying); 2 offline (no client, no channel, or its thread
// gave up).
int ConnectionState();
void SetMessageListener(MessageListener* listener);
void SetExceptionListener(ExceptionListener* listener);
int RegisterMessageType(const char* objectName, int operateBits);
void EnvironmentChangeNotify(int code, const char* data, int length, EnvironmentChangeNotifyListener* listener);

// ---- Sending

void SendMessage(const char* targetId, int categoryId, int transferType, const char* objectName, const char* content,
                 const char* pushData, int64_t messageId, Answer<PublishAckListener> listener);

// ---- Store

int64_t SaveMessage(const char* targetId, int categoryId, const char* objectName, const char* senderId,
                    const char* content, const char* pushData);
// Stores a message written on this device for `senderId` without sending it:
// the user's own message (direction 0) when senderId is the signed-in user,
// else a received one (direction 1) that keeps senderId. Not counted as
// unread. -1 when refused (no target, sender or object name) or not stored.
int64_t InsertMessage(const char* targetId, int categoryId, const char* objectName, const char* senderId,
                      const char* content, const char* pushData);
int GetPagedMessage(const char* targetId, int categoryId, int64_t beginId, int count, CTextBuffer* out);
int GetHistoryMessages(const char* targetId, int categoryId, const char* objectName, int64_t beginId, int count,
                       CTextBuffer* out);
int DeleteMessage(const int64_t* ids, int count);
int GetConversationList(const int* categories, int count, CTextBuffer* out);
int GetConversation(const char* targetId, int categoryId, CTextBuffer* out);
int RemoveConversation(const char* targetId, int categoryId);
int ClearUnread(const char* targetId, int categoryId);
int ClearMessages(const char* targetId, int categoryId);
int SetIsTop(const char* targetId, int categoryId, int top);
int GetTotalUnreadCount();
int GetUnreadCount(const char* targetId, int categoryId);
int GetCateUnreadCount(const int* categories, int count);
int ClearConversations(const int* categories, int count);
int GetTextMessageDraft(const char* targetId, int categoryId, CTextBuffer* out);
int SetTextMessageDraft(const char* targetId, int categoryId, const char* draft);
int SetTextMessageExtra(int64_t messageId, const char* extra);
int SetReadStatus(int64_t messageId, int readStatus);
int SetSendStatus(int64_t messageId, int sendStatus);
int UpdateContent(int64_t messageId, const char* content);

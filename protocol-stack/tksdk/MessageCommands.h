// The commands of the message path: sending one message (CMessageCommand and
// its argument record CMessageArgs with the topic choice), pulling missed
// messages (CSyncMessageCommand, "pullMsg") and pulling chat-room messages
// (CChatMessageCommand, "chrmPull"), plus the received-message record
// CMessageInfo handed to the MessageListener.
//
// Thread contract: as CCommand (CCommand.h). A CMessageInfo belongs to the
// code that fills it and is valid only during the listener call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol-stack/tksdk/CCommand.h"
#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/Listeners.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

// One received message, as the MessageListener sees it.
class CMessageInfo {
public:
    CTextBuffer targetId;
    CTextBuffer senderId;
    CTextBuffer objectName;
    CTextBuffer content;
    CTextBuffer extra;  // always empty from the core
    int32_t categoryId = 0;
    // Store row id; 0 when the message was not stored; -1 a duplicate (never delivered).
    int64_t messageId = 0;
    // 1 for a received message; 0 for the echo of the user's own message in a chat room.
    uint8_t received = 0;
    int32_t receivedStatus = 0;
    int32_t sentStatus = 0;
    int64_t sentTime = 0;      // ms since 1970, the server's send time
    int64_t receivedTime = 0;  // ms since 1970, local clock when filled
};

// The publish topic and qos of a message: the base word from the category
// (1 and anything outside 1..5 "ppMsg", 2 "pdMsg", 3 "pgMsg", 4 "chatMsg",
// 5 "pcMsg"), the suffix from the transfer type (1 "S" with qos 0, 2 "N",
// anything else "P"); "chatMsg" takes no suffix and always qos 1.
struct MessagePublishTopic {
    std::string topic;
    int qos = 1;
    MessagePublishTopic(int32_t categoryId, int32_t transferType);
};

class CMessageArgs {
public:
    CMessageArgs(std::string targetId, int32_t categoryId, int32_t transferType, std::string objectName,
                 std::string content, std::string pushData, int64_t messageId, int32_t operateBits,
                 Answer<PublishAckListener> listener);
    virtual ~CMessageArgs() = default;

    std::string targetId;
    int32_t categoryId;
    std::string topic;
    int32_t qos;
    std::string objectName;
    std::string content;
    std::string pushData;
    int64_t messageId;
    int32_t operateBits;
    Answer<PublishAckListener> listener;
};

// Publishes one UpStreamMessage; on the acknowledgement records the outcome
// in the store (sent with the server's time, or failed) and tells the
// listener the status unchanged. When the acknowledgement does not come in
// time (900), the message is failed as for any failure, and the transport
// keeps a late answer (CLateMessageAck) for the acknowledgement should it
// still come on the connection: an accepted one marks the stored row sent
// and tells the listener's late listener (PublishAckListener::LateAckListener).
class CMessageCommand : public CCommand {
public:
    // Asked by the transport on the transport's thread, before Error(900).
    std::unique_ptr<ICallback> LateAcknowledgement() override;
    void SetArgs(std::unique_ptr<CMessageArgs> args);
    // Takes the arguments' fields (no record kept).
    void SetArgs(CMessageArgs&& args);
    // As CMessageArgs's fields, without the record in between.
    void SetArgs(const std::string& targetId, int32_t categoryId, int32_t transferType, const std::string& objectName,
                 const std::string& content, const std::string& pushData, int64_t messageId, int32_t operateBits,
                 Answer<PublishAckListener> listener);
    // Sends the request body (encoded as the arguments were taken) once.
    void Encode() override;
    bool Decode() override { return true; }  // acknowledgements carry no payload
    void Complete() override;

    // A message command is made on the sending thread and freed, once
    // retired, by the list of commands started at its next safe point
    // (usually the next send's Launch, else the watchdog's turn): the
    // allocator would hand each one a block from its slow path. The block of
    // the last one freed is kept for the next (one at a time, any thread).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

protected:
    bool UsesUserId() const override { return false; }

private:
    std::string targetId_;
    int32_t categoryId_ = 0;
    std::string topic_;
    int32_t qos_ = 1;
    // The encoded UpStreamMessage (operate bits, object name, content, push
    // text); false until arguments that fit a payload are taken.
    std::string body_;
    bool bodyFits_ = false;
    int64_t messageId_ = 0;
    Answer<PublishAckListener> listener_;
};

// The acknowledgement of a message that came after its wait ended (the
// message was failed meanwhile). An accepted status marks the stored row
// sent with the server's time (as the command would have) and tells the late
// listener; any other status leaves the failure as it stands. Holds no
// client: the store is the process's.
class CLateMessageAck : public ICallback {
public:
    CLateMessageAck(int64_t messageId, std::unique_ptr<PublishAckListener> listener)
        : messageId_(messageId), listener_(std::move(listener)) {}
    int Callme(const char*, uint32_t) override { return 0; }
    void Error(int code, const char* text) override;

private:
    int64_t messageId_;
    std::unique_ptr<PublishAckListener> listener_;
};

// "pullMsg": everything after the stored sync time. Started by the client's
// StartSync; it has no listener, its messages reach the MessageListener.
// A pull's answer (a "pullMsg" or "chrmPull" query), parsed straight from
// the transport's bytes when it arrives: a backlog's answer (up to a query
// frame's 64 MiB) is held once, as messages, not also as a copy of its bytes.
struct PulledAnswer {
    // False when the bytes are malformed or the sync time is missing; a
    // well-formed answer keeps its usable messages (`usable`) and its sync
    // time, dropping the messages that cannot be used.
    bool Read(const char* data, std::size_t length);
    // Frees the messages once they are stored (`read` stays as it was).
    void Release();
    bool read = false;
    std::size_t bytes = 0;  // of the answer read
    std::unique_ptr<com::tokalo::sdk::DownStreamMessages> answer;
    std::vector<const com::tokalo::sdk::DownStreamMessage*> usable;
};

class CSyncMessageCommand : public CCommand {
public:
    int Callme(const char* data, uint32_t length) override;
    void Encode() override;
    bool Decode() override;
    void Complete() override;

private:
    PulledAnswer pulled_;
    // The answer was handled and the pull ended (TokaloClient::EndSync).
    bool ended_ = false;
};

class CChatMessageArgs {
public:
    CChatMessageArgs(int64_t time, std::string chatRoomId, int32_t count)
        : time(time), chatRoomId(std::move(chatRoomId)), count(count) {}
    virtual ~CChatMessageArgs() = default;
    int64_t time;
    std::string chatRoomId;
    int32_t count;
};

// "chrmPull": messages of the chat room the user is in. Canceled pulls stay
// alive until their answer and then deliver nothing.
class CChatMessageCommand : public CCommand {
public:
    int Callme(const char* data, uint32_t length) override;
    void SetArgs(std::unique_ptr<CChatMessageArgs> args);
    void Encode() override;
    bool Decode() override;
    void Complete() override;
    void Cancel() { *canceled_ = true; }
    bool Canceled() const { return *canceled_; }
    // Outlives the command: deliveries of its messages still waiting read it.
    std::shared_ptr<const std::atomic<bool>> CanceledFlag() const { return canceled_; }

private:
    int64_t time_ = 0;
    std::string chatRoomId_;
    int32_t count_ = 0;
    std::shared_ptr<std::atomic<bool>> canceled_ = std::make_shared<std::atomic<bool>>(false);
    PulledAnswer pulled_;
};

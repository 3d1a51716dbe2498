// CCommand: the base of every request the messaging core sends to the
// server. A command sends itself through the transport (SendPublish or
// SendQuery) with itself as the callback; the transport later hands it the
// answer payload (Callme) and the result (Error) on its thread. The command
// then decodes the answer and answers its listener once (an Answer,
// Listeners.h).
//
// Ownership: the core owns every command from its start until it is freed
// (a list of commands started, kept apart from any client so that a transfer
// ending after its client still finds it). No command frees itself.
// Lifecycle: make_unique -> SetClient -> SetArgs (per command) -> Launch
// (takes it and calls Encode); the creator never touches the command again.
// Error runs Decode on status 0 and Complete in every case; Complete answers
// and, when nothing more is to be sent, calls Retire: the list moves the
// command to its retired commands. A retired command is freed by the list
// at a safe point (the next Launch or Adopt, the client's watchdog turn, the
// client's tear-down), and only once no call into it is running any more:
// each call from outside (Launch's Encode, the transport's Error, the
// reaper's Finish) holds the command while it runs, so a command that
// retires and goes on (answers its listener, starts the next pull) is never
// freed under itself, on its thread or another. A command freed without
// having answered answers its listener 100 as it goes (Answer, Listeners.h).
// An answer whose payload does not parse is a failure: Decode returns false
// and Complete sees status 903 ("no payload"), never 0.
//
// Commands whose request can never be answered (the channel they went out on
// was destroyed with the request still waiting, and its thread has ended)
// are completed with 100 "channel was freed!" by the client's reaper, so no
// command is lost or leaked. A command joins the client's list only when it
// is handed to the transport (after every field is set, under the client's
// lock), and the answer and the reaper each take it off the list first:
// exactly one of them completes it. A command that was never launched nor
// adopted is its maker's to free.
//
// Thread contract: Encode runs on the creating thread; Callme, Error, Decode
// and Complete run on the transport's thread, or at once on the Encode thread
// when the send fails before reaching the transport (no channel).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/TmtpPacket.h"

class TokaloClient;

class CCommand : public ICallback {
public:
    CCommand() = default;
    ~CCommand() override;
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    // Keeps a copy of the answer payload (plus a NUL byte) when there is one;
    // 1 when something was kept, else 0.
    int Callme(const char* data, uint32_t length) override;
    // status := code; server time := leading decimal digits of text x 1000;
    // Decode on 0 (a failed decode turns the status into 903); then Complete.
    void Error(int code, const char* text) override;

    // Takes a command whose client and arguments are set and sends it
    // (Encode): the core owns it until it is freed. Frees the retired
    // commands no call runs in any more.
    static void Launch(std::unique_ptr<CCommand> command);
    // Takes a command without sending it; the caller drives it (through
    // Callme and Error). Frees the retired commands as Launch does.
    static CCommand* Adopt(std::unique_ptr<CCommand> command);
    // The commands started and not yet retired.
    static std::size_t StartedCount();
    // Frees the retired commands no call runs in any more (the client's
    // watchdog turn and tear-down). Any thread.
    static void FreeRetired();

    // Takes the client's channel and current user id; null does nothing.
    virtual void SetClient(TokaloClient* client);
    // Sets the status and server time, decodes, completes: Error without the
    // hand-over check (the reaper, which has taken the command off the list).
    void Finish(int code, const char* text);
    // Builds and sends the request.
    virtual void Encode() = 0;
    // Reads the answer payload; false when it cannot be used.
    virtual bool Decode() = 0;
    // Reports the status and retires the command (or sends its next step).
    virtual void Complete() = 0;

    // The server time of an answer's text in milliseconds (its leading
    // decimal digits are seconds), 0 when there are none.
    static int64_t ServerTimeMs(const char* text);

    int32_t Status() const { return status_; }
    int64_t ServerTime() const { return serverTime_; }
    const TmtpChannelPtr& Channel() const { return channel_; }

protected:
    // Serialises `body` and publishes / queries it. A body that cannot be
    // encoded completes the command at once with 10002; no channel completes
    // it at once with 100 "channel was freed!".
    void Publish(std::string_view topic, const std::string& targetId, int qos, int flag,
                 const google::protobuf::MessageLite& body);
    void Query(std::string_view topic, const std::string& targetId, int qos, int flag,
               const google::protobuf::MessageLite& body);
    // Publishes a body already encoded (`bytes`, which the call does not
    // keep); no channel completes the command at once with 100.
    void PublishEncoded(std::string_view topic, const std::string& targetId, int qos, int flag,
                        const std::string& bytes);

    // Parses the kept answer payload into `answer` (decodeBody, WireCodec.h).
    bool DecodeAnswer(google::protobuf::MessageLite& answer) const;

    // The command has given its last answer and sends nothing more: the
    // list of commands started takes it as retired. It stays whole until the
    // call from outside that runs it (Launch, the transport's answer, the
    // reaper) has returned; a later safe point frees it. Retiring twice does
    // nothing more.
    void Retire();

    // False for a command that never reads userId_: SetClient leaves it
    // empty (one lock and one copy less on the message path).
    virtual bool UsesUserId() const { return true; }

    const char* PayloadData() const { return payload_.data(); }
    int32_t PayloadLength() const { return payloadLength_; }

    TokaloClient* client_ = nullptr;
    TmtpChannelPtr channel_;
    std::string userId_;

private:
    bool Prepare(const google::protobuf::MessageLite& body, std::string& bytes);
    // Puts the command on the client's list of commands in flight, as being
    // sent; the ticket (0: not put on the list) goes to SendReturned once
    // the send call has returned.
    uint64_t HandOver();
    bool tracked_ = false;  // on the client's list (set once, before the hand-over)
    // The links of the list of commands started, or of its retired commands
    // (CCommand.cpp): read and written only under that list's lock. The
    // list owns a command it took; no allocation per command.
    friend struct StartedLinks;
    friend class CommandCall;
    CCommand* startedPrev_ = nullptr;
    CCommand* startedNext_ = nullptr;
    bool started_ = false;
    bool retired_ = false;
    // Set when the list takes the command (Adopt): from then on calls from
    // outside hold it. `calls_` counts those running; a retired command is
    // freed only at zero.
    std::atomic<bool> owned_{false};
    std::atomic<int> calls_{0};

    std::vector<char> payload_;
    int32_t payloadLength_ = 0;
    int64_t serverTime_ = 0;
    int32_t status_ = 0;
};

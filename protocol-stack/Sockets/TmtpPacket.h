// TMTP packets: the frame (header, checksum, remaining length, scrambled
// body), every packet body in both directions, the packet classes that build
// outgoing frames, the growable buffer they are built in, the bounded body
// reader for incoming packets, and the framing reader ReadTmtpPackage() that
// cuts the input ring into packets.
//
// ICallback is how the transport reports the answer to one packet to the
// messaging core (which implements it): optionally Callme(payload) and then
// exactly one Error(code, text), code 0 being success.
//
// Thread contract: packet objects and buffers belong to one thread at a time.
// The device-info text is process-wide and guarded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol-stack/Sockets/TcpSocket.h"

enum _TmtpType {
    TMTP_CONNECT = 1,
    TMTP_CONNACK = 2,
    TMTP_PUBLISH = 3,
    TMTP_PUBACK = 4,
    TMTP_QUERY = 5,
    TMTP_QUERYACK = 6,
    TMTP_QUERYCON = 7,
    TMTP_PINGREQ = 12,
    TMTP_PINGRESP = 13,
    TMTP_DISCONNECT = 14,
};

// The scrambling key, the same in both directions.
inline constexpr unsigned char kTmtpKey[8] = {0xa9, 0x3e, 0x07, 0xf2, 0xb8, 0x5d, 0xc4, 0x1e};
// The largest body the reader accepts: a query's answer up to
// kTmtpMaxAnswerLength (a pull's answer holds every message since the last
// sync, however many), any other frame up to kTmtpMaxBodyLength. A longer
// announced length resets the connection; a body's memory grows with the
// bytes that arrived, never from the announced length alone.
inline constexpr uint32_t kTmtpMaxBodyLength = 4u * 1024u * 1024u;
inline constexpr uint32_t kTmtpMaxAnswerLength = 64u * 1024u * 1024u;

// XORs body byte i with key byte (i mod 8). Its own inverse.
void ScrambleTmtpBody(unsigned char* data, std::size_t length);
// The remaining-length bytes of a body length (7 bits a byte, low group first).
std::vector<unsigned char> EncodeTmtpLength(uint32_t length);

class ICallback {
public:
    virtual ~ICallback() = default;
    // The answer's payload (QUERYACK payload, or the user id of an accepted
    // CONNACK). May come just before Error, never alone.
    virtual int Callme(const char* data, uint32_t length) = 0;
    // The final result; 0 is success.
    virtual void Error(int code, const char* text) = 0;
    // Asked by the socket when the wait for a PUBLISH's acknowledgement ends
    // (just before Error(900, "ack timeout")): who is to hear the
    // acknowledgement should it still come on the same connection (it was
    // only late, queued behind a long frame: the server has the packet).
    // That object's Error then gets the PUBACK's status and server time,
    // once; it is dropped unheard when the connection ends first or the
    // message id comes round again. Null (the default): a late
    // acknowledgement is dropped.
    virtual std::unique_ptr<ICallback> LateAcknowledgement() { return nullptr; }
};

class CTkBuffer {
public:
    explicit CTkBuffer(std::size_t capacity = 2048);
    void AppendByte(unsigned char b);
    void AppendU16Host(uint16_t v);  // little-endian: the CONNECT keep-alive only
    void AppendU16(uint16_t v);      // big-endian
    // be16 length then the bytes; texts longer than 65535 bytes are cut there.
    void AppendString(std::string_view s);
    void AppendRaw(const void* data, std::size_t n);
    // Overwrites count bytes at offset; false (and no change) when it would
    // pass the capacity.
    bool Replace(std::size_t offset, std::size_t count, const void* src);
    void Scramble() { ScrambleTmtpBody(data_.data(), size_); }
    const unsigned char* Data() const { return data_.data(); }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }

private:
    void Reserve(std::size_t n);
    std::vector<unsigned char> data_;
    std::size_t size_ = 0;
    std::size_t capacity_;
};

// One received packet, owned by whoever takes it from the reader.
struct TmtpInPacket {
    int32_t type = 0;
    int32_t duplicate = 0;
    int32_t qos = 0;
    int32_t retain = 0;
    uint32_t length = 0;
    uint32_t received = 0;
    std::vector<unsigned char> body;  // length bytes (+1 zero), empty when length is 0
};

// Reads the fields of one body without ever passing its end.
class TmtpReader {
public:
    TmtpReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    explicit TmtpReader(const TmtpInPacket& p) : TmtpReader(p.body.data(), p.length) {}
    bool Skip(std::size_t n);
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    // Absent for a length of 0, or for a length field or text that would
    // run past the end of the body (the cursor then goes to the end).
    std::optional<std::string> GetUtf8String();
    std::size_t Remaining() const { return size_ - pos_; }
    const unsigned char* RemainingData() const { return data_ + pos_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class CTmtpPackage {
public:
    virtual ~CTmtpPackage() = default;
    virtual std::size_t GetSize() const { return frame_.Size(); }
    virtual const unsigned char* GetData() const { return frame_.Data(); }
    virtual CTkBuffer& GetBuffer() { return frame_; }
    virtual ICallback* GetCallback() const { return nullptr; }

protected:
    CTmtpPackage() = default;
    // Header, checksum, remaining length and the (already scrambled) body.
    void Finish(unsigned char header, CTkBuffer& body);
    static unsigned char Header(int type, int qos) {
        return static_cast<unsigned char>((type << 4) | (qos < 4 ? (qos << 1) : 0));
    }
    CTkBuffer frame_;
};

class CTmtpConnect : public CTmtpPackage {
public:
    CTmtpConnect(const std::string& willTopic, const std::string& clientId, const std::string& userName,
                 const std::string& password, int willQos, bool willRetain, const std::string& willMessage);
};

class CTmtpPublish : public CTmtpPackage {
public:
    CTmtpPublish(uint16_t messageId, const void* payload, std::size_t length, const std::string& topic,
                 const std::string& targetId, int qos, int reserved, ICallback* callback);
    ICallback* GetCallback() const override { return callback_; }

protected:
    CTmtpPublish(int type, uint16_t messageId, const void* payload, std::size_t length, const std::string& topic,
                 const std::string& targetId, int qos, ICallback* callback);

private:
    ICallback* callback_;
};

class CTmtpQuery : public CTmtpPublish {
public:
    CTmtpQuery(uint16_t messageId, const void* payload, std::size_t length, const std::string& topic,
               const std::string& targetId, int qos, int reserved, ICallback* callback)
        : CTmtpPublish(TMTP_QUERY, messageId, payload, length, topic, targetId, qos, callback) {}
};

class CTmtpPublishAck : public CTmtpPackage {
public:
    explicit CTmtpPublishAck(uint16_t messageId, const void* extra = nullptr, std::size_t extraLength = 0);
};

// QUERYCON (message id) and DISCONNECT (reason): a body of one be16 value.
template <_TmtpType T>
class CTmtpSimpleAck : public CTmtpPackage {
public:
    explicit CTmtpSimpleAck(uint16_t value) {
        CTkBuffer body;
        body.AppendU16(value);
        body.Scramble();
        Finish(Header(T, 0), body);
    }
};
using CTmtpQueryConfirm = CTmtpSimpleAck<TMTP_QUERYCON>;
using CTmtpDisconnect = CTmtpSimpleAck<TMTP_DISCONNECT>;

// The 8 signature characters of a PUBLISH or QUERY body whose first 8 bytes
// are still zero: characters 16..23 of the MD5 of all but its last 8 bytes.
std::string TmtpSignature(const unsigned char* body, std::size_t length);

// Result of ReadTmtpPackage.
enum TmtpReadResult {
    TMTP_READ_REFUSED = -1,  // a bad checksum or a frame over its limit (above): reset the connection
    // A query's answer over kTmtpMaxAnswerLength: reset the connection as
    // for a refused frame; every later connection would be answered the same
    // (a pull's backlog), so the channel waits longer before the next.
    TMTP_READ_ANSWER_TOO_LARGE = -2,
    TMTP_READ_NONE = 0,    // more bytes are needed
    TMTP_READ_PACKET = 1,  // `out` holds one complete packet
};

// Cuts one packet from the input ring. `pending` is the packet still being
// assembled (state that lives beside the ring). A checksum mismatch breaks
// the stream (TMTP_READ_REFUSED): after it no frame boundary can be trusted.
// When an acknowledgement is still arriving, `partialId` receives its message
// id (otherwise it is left alone).
int ReadTmtpPackage(CircularBuffer& in, std::unique_ptr<TmtpInPacket>& pending, std::unique_ptr<TmtpInPacket>& out,
                    uint16_t& partialId);

// Unscrambles a received body in place.
void UnscrambleTmtpPackage(TmtpInPacket& packet);

// "iOS-<device info>-1.4.4".
std::string MakeVersionStr();
void SetDeviceInfoText(const std::string& text);
std::string DeviceInfoText();

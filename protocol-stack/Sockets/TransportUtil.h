// Small pieces every part of the messaging transport uses: the debug log line
// and its process-wide switch, the plain mutex and scoped lock, the IPv4
// socket address with host lookup, the word tokenizer and the MD5 digest.
//
// Thread contract: everything here may be used from any thread. The debug
// switch is atomic; the host resolver seam is meant for start-up and tests.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The process-wide debug switch of the messaging stack: off at start, turned
// on by the messaging core when its debug marker file is present. Every
// transport log line is printed only while it is on; it changes nothing else.
extern std::atomic<bool> DebugLogEnabled;

namespace tmtp_log {
// Prints "[(tid)time][op,line] " followed by the formatted message, when the
// debug switch is on.
void line(const char* op, int lineNo, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
}  // namespace tmtp_log

#define TMTP_LOG(...) ::tmtp_log::line(__func__, __LINE__, __VA_ARGS__)

// "%4d-%02d-%02d %02d:%02d:%02d" of a broken-down time.
std::string TimeToString(const struct tm& t);
// The local time now, as TimeToString.
std::string CurrentTimeString();
// The kernel thread number of the calling thread.
long CurrentThreadNumber();

class IMutex {
public:
    virtual ~IMutex() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// A plain, non-recursive mutex.
class Mutex : public IMutex {
public:
    void Lock() override { m_.lock(); }
    void Unlock() override { m_.unlock(); }

private:
    std::mutex m_;
};

// Scoped lock over an IMutex.
class Lock {
public:
    explicit Lock(IMutex& m) : m_(m) { m_.Lock(); }
    ~Lock() { m_.Unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    IMutex& m_;
};

class SocketAddress {
public:
    virtual ~SocketAddress() = default;
    virtual const sockaddr* Address() const = 0;
    virtual socklen_t Length() const = 0;
    virtual uint16_t GetPort() const = 0;
    virtual std::string Convert(bool includePort) const = 0;
    virtual int GetFamily() const = 0;
    virtual bool IsValid() const = 0;
    virtual std::shared_ptr<SocketAddress> GetCopy() const = 0;
};

class Ipv4Address : public SocketAddress {
public:
    explicit Ipv4Address(uint16_t port = 0);
    // `addr` in network byte order.
    Ipv4Address(uint32_t addr, uint16_t port);
    Ipv4Address(const std::string& host, uint16_t port);

    const sockaddr* Address() const override { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t Length() const override { return sizeof(addr_); }
    uint16_t GetPort() const override;
    std::string Convert(bool includePort) const override;
    int GetFamily() const override { return AF_INET; }
    bool IsValid() const override { return valid_; }
    std::shared_ptr<SocketAddress> GetCopy() const override;
    uint32_t AddrNetworkOrder() const { return addr_.sin_addr.s_addr; }

private:
    sockaddr_in addr_{};
    bool valid_ = false;
};

// Host text to IPv4 address (network order). A dotted quad of four numbers
// in 0..255 is read directly; anything else is looked up.
bool u2ip(const std::string& host, uint32_t& addr);
// The dotted text of an IPv4 address in network order.
std::string ip2string(uint32_t addr);
// A port text from the network: 1 to 5 decimal digits naming 1..65535;
// nothing for anything else (signs, blanks, letters, 0, 65536 and up).
std::optional<int> ParsePort(std::string_view text);

// The lookup that u2ip and every other host lookup of the transport use. The
// default asks the system (first IPv4 address). Tests install their own.
using HostResolver = std::function<std::optional<uint32_t>(const std::string& host)>;
std::optional<uint32_t> ResolveHost(const std::string& host);
void SetHostResolver(HostResolver resolver);  // nullptr restores the system lookup

class Tokenizer {
public:
    Tokenizer(std::string text, std::string separators);
    // The next word; empty when the text is used up.
    std::string GetWord();
    // The next word read as a decimal integer (atol rules).
    long GetValue();

private:
    std::string text_;
    std::string seps_;
    std::size_t pos_ = 0;
    std::string last_;
};

// MD5 of one byte range, as 32 lower-case hex characters.
class Md5Digest {
public:
    Md5Digest(const void* data, std::size_t length);
    explicit Md5Digest(std::string_view data) : Md5Digest(data.data(), data.size()) {}
    const std::string& GetText();

private:
    std::string data_;
    std::string text_;
};

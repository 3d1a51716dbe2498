/*
 * Shared helpers for the transport: a printf-style debug log gated by an atomic switch, local-time
 * text, IPv4 socket addresses, host-text-to-address conversion, a word tokenizer and a lazily
 * computed MD5 text. The host constructor of Ipv4Address calls u2ip. u2ip first tries dottedQuad,
 * which uses Tokenizer, and otherwise falls back on ResolveHost. ResolveHost copies the installed
 * resolver under g_resolverMutex, calls it outside the lock, and asks the system when none is
 * installed.
 */
#include "protocol-stack/Sockets/TransportUtil.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/ThreadSafety.h"

std::atomic<bool> DebugLogEnabled{false};

namespace tmtp_log {
void line(const char* op, int lineNo, const char* fmt, ...) {
    // A relaxed load is enough because the flag orders no other data; it only decides whether
    // anything is printed.
    if (!DebugLogEnabled.load(std::memory_order_relaxed)) return;
    char msg[2048];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf cuts a message longer than 2047 bytes and always ends the buffer with a
    // terminator, so the printf below never reads past it.
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    std::printf("[(%lx)%s][%s,%d] %s\n", static_cast<unsigned long>(CurrentThreadNumber()), CurrentTimeString().c_str(),
                op, lineNo, msg);
    // Flushing after every line makes it appear at once even when stdout is fully buffered, for
    // example when redirected to a file.
    std::fflush(stdout);
}
}  // namespace tmtp_log

std::string TimeToString(const struct tm& t) {
    char buf[41];
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 offsets.
    std::snprintf(buf, sizeof buf, "%4d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return buf;
}

std::string CurrentTimeString() {
    time_t now = static_cast<time_t>(platform::clock().now());
    struct tm t {};
    // localtime_r fills the caller's own tm instead of a shared static one, so threads logging at
    // the same moment do not overwrite each other's time.
    localtime_r(&now, &t);
    return TimeToString(t);
}

long CurrentThreadNumber() {
    // gettid is the kernel's number for the thread, the same one system tools show, not the
    // pthread handle.
    return static_cast<long>(gettid());
}

// ---- Ipv4Address

Ipv4Address::Ipv4Address(uint16_t port) : valid_(true) {
    addr_.sin_family = AF_INET;
    addr_.sin_port = htons(port);
    // INADDR_ANY is the any-interface address, so this form only carries a port.
    addr_.sin_addr.s_addr = INADDR_ANY;
}

Ipv4Address::Ipv4Address(uint32_t addr, uint16_t port) : valid_(true) {
    addr_.sin_family = AF_INET;
    addr_.sin_port = htons(port);
    addr_.sin_addr.s_addr = addr;
}

Ipv4Address::Ipv4Address(const std::string& host, uint16_t port) {
    addr_.sin_family = AF_INET;
    addr_.sin_port = htons(port);
    uint32_t a = 0;
    // When the host neither parses as a dotted quad nor resolves, valid_ is false and the address
    // stays 0.
    valid_ = u2ip(host, a);
    addr_.sin_addr.s_addr = a;
}

uint16_t Ipv4Address::GetPort() const {
    return ntohs(addr_.sin_port);
}

std::string Ipv4Address::Convert(bool includePort) const {
    std::string s = ip2string(addr_.sin_addr.s_addr);
    if (includePort) {
        s.push_back(':');
        s.append(std::to_string(GetPort()));
    }
    return s;
}

std::shared_ptr<SocketAddress> Ipv4Address::GetCopy() const {
    // The copy is a new object built from the stored network-order address and the port read back
    // in host order, so the Ipv4Address constructor's htons restores the same bytes.
    auto c = std::make_shared<Ipv4Address>(addr_.sin_addr.s_addr, GetPort());
    return c;
}

// ---- host lookup

namespace {
platform::Mutex g_resolverMutex;
// Empty by default; an empty resolver makes ResolveHost use systemResolve.
HostResolver g_resolver GUARDED_BY(g_resolverMutex);

std::optional<uint32_t> systemResolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // The hints ask only for IPv4 stream addresses, and only the first result in the list is used.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::nullopt;
    // With the AF_INET hint, ai_addr holds a sockaddr_in, whose address is already in network
    // order.
    uint32_t a = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return a;
}

// Exactly three dots, digits otherwise, each number 0..255.
std::optional<uint32_t> dottedQuad(const std::string& host) {
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    if (dots != 3) return std::nullopt;
    Tokenizer tok(host, ".");
    uint32_t bytes[4];
    for (auto& b : bytes) {
        std::string w = tok.GetWord();
        // Runs of separators are skipped by the tokenizer, so "1..2.3" has three dots but yields
        // only three words, and the fourth empty word rejects it; more than three digits, as in
        // "0001", are rejected too.
        if (w.empty() || w.size() > 3) return std::nullopt;
        long v = std::atol(w.c_str());
        if (v < 0 || v > 255) return std::nullopt;
        b = static_cast<uint32_t>(v);
    }
    uint32_t hostOrder = (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    return htonl(hostOrder);
}
}  // namespace

std::optional<uint32_t> ResolveHost(const std::string& host) {
    HostResolver r;
    {
        platform::MutexLock g(g_resolverMutex);
        // The resolver is copied under the lock and called outside it, so a slow lookup never
        // holds the mutex and a concurrent SetHostResolver cannot destroy the function mid-call.
        r = g_resolver;
    }
    return r ? r(host) : systemResolve(host);
}

void SetHostResolver(HostResolver resolver) {
    platform::MutexLock g(g_resolverMutex);
    g_resolver = std::move(resolver);
}

bool u2ip(const std::string& host, uint32_t& addr) {
    // A literal address never reaches the resolver, so it works without any name lookup, including
    // under a test resolver.
    if (auto q = dottedQuad(host)) {
        addr = *q;
        return true;
    }
    auto a = ResolveHost(host);
    if (!a) return false;
    addr = *a;
    TMTP_LOG("%s, IP Address : %s", host.c_str(), ip2string(addr).c_str());
    return true;
}

std::optional<int> ParsePort(std::string_view text) {
    // At most five digits keeps the running value at or below 99999, so it cannot overflow;
    // "65536" and "0" are still rejected by the range check.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::string ip2string(uint32_t addr) {
    const auto* b = reinterpret_cast<const unsigned char*>(&addr);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return buf;
}

// ---- Tokenizer

Tokenizer::Tokenizer(std::string text, std::string separators) : text_(std::move(text)), seps_(std::move(separators)) {}

std::string Tokenizer::GetWord() {
    auto isBreak = [&](char c) {
        // Blanks, tabs and line ends always break words, in addition to the given separators.
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || seps_.find(c) != std::string::npos;
    };
    while (pos_ < text_.size() && isBreak(text_[pos_])) ++pos_;
    std::size_t start = pos_;
    while (pos_ < text_.size() && !isBreak(text_[pos_])) ++pos_;
    last_ = text_.substr(start, pos_ - start);
    // One break after the word is consumed. For Tokenizer("a, b", ","), the first call returns "a"
    // and leaves the cursor on the blank, which the next call skips before returning "b".
    if (pos_ < text_.size()) ++pos_;
    return last_;
}

long Tokenizer::GetValue() {
    // Under atol rules, a word that is not a number gives 0, and so does the empty word returned
    // once the text is used up.
    return std::atol(GetWord().c_str());
}

// ---- Md5Digest

Md5Digest::Md5Digest(const void* data, std::size_t length)
    : data_(static_cast<const char*>(data) ? std::string(static_cast<const char*>(data), length) : std::string()) {}

const std::string& Md5Digest::GetText() {
    // An empty text_ marks the digest as not yet computed. The input is dropped once hashed, so
    // later calls return the stored text without rehashing.
    if (text_.empty()) {
        text_ = platform::md5Hex(data_);
        data_.clear();
    }
    return text_;
}

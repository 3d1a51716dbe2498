// Compact JSON writing for the store's results: {"result":[{...},...]},
// members in the order they are written, the same text rapidjson's compact
// writer makes (strings escape '"', '\\' and control characters, nothing
// else; bytes above 0x7F go through as they are).
//
// The text is written into a buffer the store keeps from one result to the
// next. Each object first makes room for the most it can take (`BeginItem`
// with its number of members and the bytes of its texts: a key of at most
// kMaxKey bytes, a number of at most 20 characters, a text byte escaped to
// at most six), and its members are then written without further checks:
// a key with the comma before it as a fixed text, a number by to_chars, a
// text copied in runs up to the next byte to escape.
//
// Thread contract: a JsonText object, and the buffer it writes into, are
// used by one thread at a time (the store's, under its mutex).
#pragma once

#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "protocol-stack/tksdk/CoreUtils.h"

namespace tksdk::detail {

// The escape of each byte: 0 for none, 'u' for \u00XX, else the letter
// after the backslash.
struct JsonEscapes {
    char of[256] = {};
    constexpr JsonEscapes() {
        for (int c = 0; c < 0x20; ++c) of[c] = 'u';
        of[int{'\b'}] = 'b';
        of[int{'\f'}] = 'f';
        of[int{'\n'}] = 'n';
        of[int{'\r'}] = 'r';
        of[int{'\t'}] = 't';
        of[int{'"'}] = '"';
        of[int{'\\'}] = '\\';
    }
};
inline constexpr JsonEscapes kJsonEscapes{};

class JsonText {
public:
    static constexpr size_t kMaxKey = 32;
    static constexpr size_t kKeptBytes = 1 << 20;

    // Writes into `buffer` (its contents are replaced; its size is kept as
    // room for the next result).
    explicit JsonText(std::string& buffer) : buffer_(buffer) {
        if (buffer_.size() < 4096) buffer_.resize(4096);
        at_ = item_ = limit_ = buffer_.data();
        Put("{\"result\":[");
    }
    // A buffer grown past kKeptBytes (a long list) is given back.
    ~JsonText() {
        if (buffer_.size() > kKeptBytes) std::string().swap(buffer_);
    }
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;

    // Begins an object of at most `members` members whose texts take
    // `textBytes` bytes in all.
    void BeginItem(size_t members, size_t textBytes) {
        Room(2 + members * (kMaxKey + 26) + 6 * textBytes + 1);
        if (items_++ != 0) *at_++ = ',';
        item_ = at_;
        limit_ = at_ + members * (kMaxKey + 26) + 6 * textBytes + 1;
    }
    void EndItem() {
        // Every member wrote a comma before its key: the first becomes the
        // object's opening brace.
        if (at_ == item_) {
            *at_++ = '{';
        } else {
            *item_ = '{';
        }
        *at_++ = '}';
        assert(at_ <= limit_);
    }
    template <size_t N>
    void Str(const char (&key)[N], std::string_view value) {
        Key(key);
        *at_++ = '"';
        AppendEscaped(value);
        *at_++ = '"';
    }
    template <size_t N>
    void Int(const char (&key)[N], int64_t value) {
        Key(key);
        at_ = std::to_chars(at_, at_ + 20, value).ptr;
    }
    template <size_t N>
    void Bool(const char (&key)[N], bool value) {
        Key(key);
        if (value) {
            Put("true");
        } else {
            Put("false");
        }
    }
    // Closes {"result":[...]} and copies the text into `out`.
    void Finish(CTextBuffer& out) {
        Room(2);
        Put("]}");
        out.Set(buffer_.data(), static_cast<int32_t>(at_ - buffer_.data()));
    }

private:
    template <size_t N>
    void Put(const char (&text)[N]) {
        std::memcpy(at_, text, N - 1);
        at_ += N - 1;
    }
    template <size_t N>
    void Key(const char (&key)[N]) {
        static_assert(N - 1 <= kMaxKey, "a longer key needs a larger kMaxKey");
        at_[0] = ',';
        at_[1] = '"';
        std::memcpy(at_ + 2, key, N - 1);
        at_[N + 1] = '"';
        at_[N + 2] = ':';
        at_ += N + 3;
    }
    void AppendEscaped(std::string_view value) {
        const char* run = value.data();
        const char* end = run + value.size();
        for (const char* p = run; p != end; ++p) {
            if (kJsonEscapes.of[static_cast<unsigned char>(*p)] == 0) continue;
            std::memcpy(at_, run, static_cast<size_t>(p - run));
            at_ += p - run;
            WriteEscape(static_cast<unsigned char>(*p));
            run = p + 1;
        }
        if (end != run) std::memcpy(at_, run, static_cast<size_t>(end - run));
        at_ += end - run;
    }
    void WriteEscape(unsigned char c);
    // At least `bytes` free after at_.
    void Room(size_t bytes) {
        if (static_cast<size_t>(buffer_.data() + buffer_.size() - at_) < bytes) Grow(bytes);
    }
    void Grow(size_t bytes);

    std::string& buffer_;
    char* at_ = nullptr;
    char* item_ = nullptr;   // where the current object begins
    char* limit_ = nullptr;  // the most the current object may reach
    int items_ = 0;
};

}  // namespace tksdk::detail

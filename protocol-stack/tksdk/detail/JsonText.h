// Compact JSON writing for the store's results: {"result":[{...},...]},
// members in the order they are written, the same text rapidjson's compact
// writer makes (strings escape '"', '\\' and control characters, nothing
// else; bytes above 0x7F go through as they are).
//
// The text is written straight into one growing buffer: keys are fixed texts
// copied whole, and a string value is copied in runs up to the next character
// to escape (one memcpy for a text without any), by one out-of-line function.
//
// Thread contract: a JsonText object is used by one thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "protocol-stack/tksdk/CoreUtils.h"

namespace tksdk::detail {

class JsonText {
public:
    JsonText() {
        text_.reserve(4096);
        text_.assign("{\"result\":[");
    }
    void BeginItem() {
        if (items_++ != 0) text_.push_back(',');
        text_.push_back('{');
        members_ = 0;
    }
    void EndItem() { text_.push_back('}'); }
    void Str(const char* key, const std::string& value) { Str(key, std::string_view(value)); }
    void Str(const char* key, std::string_view value) {
        Key(key);
        text_.push_back('"');
        AppendEscaped(value);
        text_.push_back('"');
    }
    void Int(const char* key, int32_t value) { Int64(key, value); }
    void Int64(const char* key, int64_t value);
    void Bool(const char* key, bool value) {
        Key(key);
        text_.append(value ? "true" : "false");
    }
    // Closes {"result":[...]} and copies the text into `out`.
    void Finish(CTextBuffer& out) {
        text_.append("]}");
        out.Set(text_.data(), static_cast<int32_t>(text_.size()));
    }

private:
    void Key(const char* key) {
        if (members_++ != 0) text_.push_back(',');
        text_.push_back('"');
        text_.append(key, std::strlen(key));
        text_.append("\":", 2);
    }
    void AppendEscaped(std::string_view value);

    std::string text_;
    int items_ = 0;
    int members_ = 0;
};

}  // namespace tksdk::detail

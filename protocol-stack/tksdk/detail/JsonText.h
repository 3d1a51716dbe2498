// Compact JSON writing for the store's results (rapidjson, members in the
// order they are written).
//
// Thread contract: a JsonText object is used by one thread.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol-stack/tksdk/CoreUtils.h"

namespace tksdk::detail {

class JsonText {
public:
    JsonText() : writer_(buffer_) {
        writer_.StartObject();
        Key("result");
        writer_.StartArray();
    }
    void BeginItem() { writer_.StartObject(); }
    void EndItem() { writer_.EndObject(); }
    void Str(const char* key, const std::string& value) { Str(key, std::string_view(value)); }
    void Str(const char* key, std::string_view value) {
        Key(key);
        writer_.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    void Int(const char* key, int32_t value) {
        Key(key);
        writer_.Int(value);
    }
    void Int64(const char* key, int64_t value) {
        Key(key);
        writer_.Int64(value);
    }
    void Bool(const char* key, bool value) {
        Key(key);
        writer_.Bool(value);
    }
    // Closes {"result":[...]} and copies the text into `out`.
    void Finish(CTextBuffer& out) {
        writer_.EndArray();
        writer_.EndObject();
        out.Set(buffer_.GetString(), static_cast<int32_t>(buffer_.GetSize()));
    }

private:
    void Key(const char* key) { writer_.Key(key); }
    rapidjson::StringBuffer buffer_;
    rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

}  // namespace tksdk::detail

// The application's JSON value and the tolerant accessors every reply model
// reads through.
//
// `Json` keeps object members in insertion order, so a request dictionary's
// JSON text comes out in the order its fields were set and can be compared
// exactly. The accessors never throw: a missing member, null, or a value of
// the wrong type gives the empty value ("" / 0 / false / empty array or
// object). Numbers read as text give their decimal text; numeric text reads
// as a number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects parseJson() accepts. Replies
// and stored values nest a few levels; far deeper text is hostile.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses `text`; nothing when it is not one complete JSON value or nests
// deeper than kMaxJsonDepth.
std::optional<Json> parseJson(std::string_view text);

// What a filtered parse keeps of an object: the members named, each with
// what is kept of its value. A kept text, number or boolean is kept whole;
// a kept object keeps its own members named (none when it names none); an
// array keeps every element, each filtered by the same JsonKeep.
struct JsonKeep {
    struct Member;
    std::vector<Member> members;

    const JsonKeep* member(std::string_view name) const;
};
struct JsonKeep::Member {
    std::string name;
    JsonKeep keep;
};

// Parses `text` like parseJson, keeping only what `keep` names: what is not
// kept is dropped while it is read, so a large reply of which little is
// read is never built whole.
std::optional<Json> parseJson(std::string_view text, const JsonKeep& keep);
// The one JSON writer: compact text, or indented by `indent` spaces when it is
// not negative. UTF-8 is kept as is; bytes that are not UTF-8 (a byte typed
// into a field, a damaged file) become U+FFFD. Never throws.
std::string toJsonText(const Json& value, int indent = -1);

// Member access on an object; a non-object gives the empty value too. A
// number outside the signed 64-bit range reads as 0 through jInt/asInt.
std::string jString(const Json& obj, std::string_view key);
std::optional<std::string> jOptString(const Json& obj, std::string_view key);
std::int64_t jInt(const Json& obj, std::string_view key);
double jDouble(const Json& obj, std::string_view key);
bool jBool(const Json& obj, std::string_view key);
// The member when it is an array (or object), else a shared empty one.
const Json& jArray(const Json& obj, std::string_view key);
const Json& jObject(const Json& obj, std::string_view key);
bool jHas(const Json& obj, std::string_view key);

// The same conversions for a value itself.
std::string asString(const Json& value);
std::int64_t asInt(const Json& value);
double asDouble(const Json& value);
bool asBool(const Json& value);

}  // namespace platform

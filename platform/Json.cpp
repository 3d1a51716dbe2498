/*
 * Implements the parsers and tolerant accessors over nlohmann's ordered JSON. Both parsers first
 * scan the text with withinDepth, so deep nesting is refused before any value is built. The plain
 * parser then uses nlohmann's non-throwing parse, while the filtered one feeds parser events to
 * KeptValueBuilder. Each jX accessor finds the member with member() and passes it to the matching
 * asX conversion, or falls back to the empty value. jArray and jObject fall back to references to
 * shared static empty containers.
 */
#include "platform/Json.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {
// These are function-local statics built once on first use, so the references returned by jArray
// and jObject stay valid after the call.
const Json& emptyArray() {
    static const Json v = Json::array();
    return v;
}
const Json& emptyObject() {
    static const Json v = Json::object();
    return v;
}
// Returns null for a non-object or a missing key; callers turn that into their empty value.
const Json* member(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    return &*it;
}
}  // namespace

namespace {
// True when no array or object in `text` nests deeper than kMaxJsonDepth.
// Copying, comparing and writing out a value recurse once per level, so a
// value past the cap is refused before it is built. Brackets inside strings
// do not count.
bool withinDepth(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The opener is counted before the check, so exactly kMaxJsonDepth levels pass: 256
            // nested '[' are accepted and the 257th returns false.
            if (++depth > kMaxJsonDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closer at depth 0 is ignored here; the parser itself rejects such malformed
            // text.
            --depth;
        }
    }
    return true;
}
}  // namespace

std::optional<Json> parseJson(std::string_view text) {
    if (!withinDepth(text)) return std::nullopt;
    // The final false turns off exceptions, so a syntax error gives a discarded value instead of
    // throwing; the null callback keeps every value.
    Json v = Json::parse(text.begin(), text.end(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

// This is a linear search where the first match wins, so a later entry with a duplicate name is
// never used.
const JsonKeep* JsonKeep::member(std::string_view name) const {
    for (const Member& m : members)
        if (m.name == name) return &m.keep;
    return nullptr;
}

namespace {
// Builds the value of a filtered parse from the parser's events; a value
// not kept (or inside one) is read and forgotten.
class KeptValueBuilder {
public:
    // Holds `keep` by reference, so it must outlive the builder, as it does inside parseJson.
    explicit KeptValueBuilder(const JsonKeep& keep) : rootKeep_(keep) {}

    Json take() { return std::move(root_); }

    // Each scalar event either places its value where the current frame wants it or drops it;
    // returning true tells the parser to go on.
    bool null() { return place(Json(nullptr)), true; }
    bool boolean(bool v) { return place(Json(v)), true; }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)), true; }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)), true; }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return place(Json(v)), true; }
    bool string(Json::string_t& v) { return place(Json(std::move(v))), true; }
    bool binary(Json::binary_t& v) { return place(Json::binary(std::move(v))), true; }
    // Dropped containers still get a frame, so the frames mirror the nesting and end_object and
    // end_array can pop without checking.
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return frames_.pop_back(), true; }
    bool end_array() { return frames_.pop_back(), true; }
    // Looks up the member's keep only when the enclosing object is kept. With members [{"a", {}}]
    // and text {"a":1,"b":2}, "a" finds an empty keep, so 1 is placed; "b" finds none, so 2 is
    // dropped, giving {"a":1}.
    bool key(Json::string_t& name) {
        const Frame& frame = frames_.back();
        pendingKeep_ = frame.value ? frame.keep->member(name) : nullptr;
        if (pendingKeep_) pendingKey_ = std::move(name);
        return true;
    }
    // Returning false stops the parse and makes sax_parse return false, which parseJson turns into
    // nothing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // An open array or object: where its elements go (null when it is not
    // kept) and what its elements keep.
    struct Frame {
        // When this is null, every value nested inside is dropped too, because nextKeep returns
        // null for it.
        Json* value;
        const JsonKeep* keep;
    };

    // What the next value keeps; null when it is dropped.
    const JsonKeep* nextKeep() const {
        // With no container open, the value being read is the root, which is always kept.
        if (frames_.empty()) return &rootKeep_;
        const Frame& frame = frames_.back();
        if (!frame.value) return nullptr;
        // Every array element shares the array's keep; an object member uses the keep looked up
        // for the latest key.
        return frame.value->is_array() ? frame.keep : pendingKeep_;
    }

    // Puts `v` where the next value goes; null when it is dropped.
    Json* place(Json&& v) {
        const JsonKeep* keep = nextKeep();
        if (!keep) return nullptr;
        // The returned pointer lets open() record where a container's children go.
        if (frames_.empty()) return &(root_ = std::move(v));
        Json& parent = *frames_.back().value;
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            // This pointer is used only while the child container is open, and no sibling is added
            // to the parent before it closes.
            return &parent.back();
        }
        // operator[] overwrites an earlier member with the same key, so a repeated key keeps its
        // last kept value.
        return &(parent[pendingKey_] = std::move(v));
    }

    bool open(Json&& container) {
        const JsonKeep* keep = nextKeep();
        // The keep is read before place() so that the frame's keep and its value agree: both are
        // null for a dropped container.
        frames_.push_back({place(std::move(container)), keep});
        return true;
    }

    const JsonKeep& rootKeep_;
    Json root_;
    std::vector<Frame> frames_;
    const JsonKeep* pendingKeep_ = nullptr;
    std::string pendingKey_;
};
}  // namespace

std::optional<Json> parseJson(std::string_view text, const JsonKeep& keep) {
    if (!withinDepth(text)) return std::nullopt;
    KeptValueBuilder builder(keep);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return builder.take();
}

// The replace handler writes U+FFFD for invalid UTF-8 instead of throwing; ensure_ascii false
// leaves valid UTF-8 unescaped.
std::string toJsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string asString(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // A whole float under 1e15 in magnitude prints without a fraction, so 3.0 gives "3" where
        // dump() would give "3.0". Fractional or larger values use dump().
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<long long>(d));
        }
        return v.dump();
    }
    return "";
}

std::int64_t asInt(const Json& v) {
    if (v.is_number_unsigned()) {
        // 2^63 and more do not fit: refused like any unusable value, never
        // wrapped into a negative number.
        auto n = v.get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0
                                                                                        : static_cast<std::int64_t>(n);
    }
    // (is_number_integer() holds for unsigned numbers too, so they go first.)
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The bound 9.2e18 stays under INT64_MAX (about 9.22e18), so the cast is defined. The cast
        // truncates toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN and infinity give 0.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
        return static_cast<std::int64_t>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        // errno is cleared first because strtoll only sets it when the value is out of range.
        errno = 0;
        // Leading whitespace and trailing text are allowed: "42abc" reads 42, while "abc" or an
        // out-of-range number reads 0.
        long long n = std::strtoll(s.c_str(), &end, 10);
        if (end == s.c_str() || errno == ERANGE) return 0;
        return n;
    }
    return 0;
}

double asDouble(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        // Text such as "inf", or an overflow, gives a non-finite result and is refused as 0.
        double d = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || !std::isfinite(d)) return 0.0;
        return d;
    }
    return 0.0;
}

bool asBool(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    // Any non-zero number is true, 0.5 included.
    if (v.is_number()) return asDouble(v) != 0.0;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // Only these five spellings count as true; "True" or "on" read as false.
        return s == "1" || s == "true" || s == "YES" || s == "yes" || s == "TRUE";
    }
    return false;
}

std::string jString(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    return m ? asString(*m) : std::string();
}

std::optional<std::string> jOptString(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    // Only text and numbers count, so a boolean, null, array or object gives nothing rather than
    // "".
    if (!m || !(m->is_string() || m->is_number())) return std::nullopt;
    return asString(*m);
}

std::int64_t jInt(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    return m ? asInt(*m) : 0;
}

double jDouble(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    return m ? asDouble(*m) : 0.0;
}

bool jBool(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    return m ? asBool(*m) : false;
}

const Json& jArray(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    return (m && m->is_array()) ? *m : emptyArray();
}

const Json& jObject(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    return (m && m->is_object()) ? *m : emptyObject();
}

// A member that is present but holds null counts as absent.
bool jHas(const Json& obj, std::string_view key) {
    const Json* m = member(obj, key);
    return m && !m->is_null();
}

}  // namespace platform

/*
 * Turns a caller's field values into the request JSON: each value is written by its declared kind,
 * and the request type is put first. Text is parsed into a number only where the kind asks for
 * one, and text that does not parse goes out unchanged. Replies are judged by the operation's
 * success rule.
 */
#include "common/ServerOperations.h"

#include <charconv>
#include <cmath>

#include "platform/Json.h"

using platform::Json;

namespace {

// A value given as text is parsed in full, or it is not parsed at all. For example, "42" as a
// Number becomes 42, but "42x" stays "42x".
Json write(FieldKind kind, const FieldValue& value) {
    if (kind == FieldKind::NullableText) {
        Json text = write(FieldKind::Text, value);
        // Only the empty text becomes null; a number such as 0 goes out as the text "0".
        return text.get_ref<const std::string&>().empty() ? Json(nullptr) : text;
    }
    if (kind == FieldKind::Decimal) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
        const std::string& text = std::get<std::string>(value);
        double number = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // Text that is empty or does not parse completely as a decimal, such as "abc" or "1.5kg",
        // is sent as it stands.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return text;
        // A whole amount goes out as a whole number ("300.00" as 300).
        if (std::abs(number) < 1e15 && number == std::trunc(number)) return static_cast<std::int64_t>(number);
        return number;
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        if (kind == FieldKind::Text) return std::to_string(*number);
        // Page numbers of 1 or below, including 0 and negatives, go out as the text "1". Page 2
        // goes out as the number 2.
        if (kind == FieldKind::PageNumber && *number <= 1) return "1";
        return *number;
    }
    const std::string& text = std::get<std::string>(value);
    if (kind == FieldKind::Text) return text;
    std::int64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return text;
    // A fully parsed integer text is written again as a number, so the text "1" as a PageNumber
    // also goes out as "1".
    return write(kind, FieldValue(number));
}

}  // namespace

namespace opdetail {

// A field named like an earlier key, "requestType" included, replaces that key's value.
Json buildRequest(const ServerOperation& op, std::span<const NamedValue> values) {
    Json out = Json::object();
    out["requestType"] = op.requestType;
    for (const auto& field : values) out[field.name] = write(field.kind, *field.value);
    return out;
}

std::string buildPacket(const ServerOperation& op, std::span<const NamedValue> values) {
    return platform::toJsonText(buildRequest(op, values));
}

}  // namespace opdetail

bool ServerOperation::succeeded(const Json& reply) const {
    switch (success) {
        case SuccessRule::ReturnCode:
            return platform::jString(reply, "RETURN_CODE") == "00";
        case SuccessRule::ReturnMessage:
            return platform::jString(reply, "RETURN_MSG") == "操作成功";
        case SuccessRule::ReturnCodeAndMessage:
            return platform::jString(reply, "RETURN_CODE") == "00" &&
                   platform::jString(reply, "RETURN_MSG") == "操作成功";
        case SuccessRule::NotRead:
            return true;
    }
    // This is reached only for a value outside the enum.
    return false;
}

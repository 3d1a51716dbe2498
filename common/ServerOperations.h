// How application-server operations are declared, and the shared ones. An
// operation is a small struct in namespace `op`, named by its request type:
// a static `operation` (request type, success rule, in-flight key) and one
// member per field, in the order the fields go out, each typed by its kind
// and wire name:
//
//     struct GETNOTICES {
//         static constexpr ServerOperation operation{"GETNOTICES", SuccessRule::ReturnCode};
//         Text<"schoolCode"> schoolCode;
//         PageNumber<"pageNumber"> pageNumber;
//     };
//
// A caller gives every value by name, in declaration order:
// `op::GETNOTICES{.schoolCode = code, .pageNumber = page}`. A swapped,
// misnamed or extra value does not compile (designators follow the
// declaration), and neither does a missing one (a field has no default); a
// value left out on purpose is written `absent` and goes out as "".
// tests/common/OperationMisuse.cxx shows each refused. An operation has at
// most 16 fields (opdetail::tieFields).
//
// A field's kind says how its value is written: a text field writes a
// number as its decimal text; a number field writes a whole number as a
// JSON number and other text as it is; a page number is the text "1" on the
// first page and a number on every further page; a decimal field writes a
// decimal text ("19.90", money as the server sent it) as the JSON number of
// that value (19.9) and other text as it is; a nullable text field writes
// the empty text as JSON null.
//
// An operation whose reply a screen reads declares its reply model beside
// its fields, as the model's reader (a function of the reply's JSON,
// defined in the model's source):
//
//     static constexpr auto reply = &HomeWorkInfo::homeWorkInfoWithDict;
//
// and the screen's handler gets ServerResult<its model> (common/ServerRequests.h).
//
// Operations that only one feature sends are declared beside it
// (account/AccountOperations.h, home/HomeOperations.h,
// personal/PersonalOperations.h, classlife/ClassLifeOperations.h,
// schoollife/SchoolLifeOperations.h, shop/ShopOperations.h); the ones
// several layers send are here. Requests go out through ServerRequests
// (common/ServerRequests.h).
//
// Thread-safe: the declarations are constant.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "common/Banner.h"
#include "common/ContactInfo.h"
#include "common/LogInResult.h"
#include "common/PayDetailInfo.h"
#include "common/VersionResult.h"
#include "platform/JsonFwd.h"

enum class FieldKind { Text, Number, PageNumber, Decimal, NullableText };

// How a reply of the operation is judged.
enum class SuccessRule {
    ReturnCode,            // "RETURN_CODE" is "00"
    ReturnMessage,         // "RETURN_MSG" is "操作成功"
    ReturnCodeAndMessage,  // both
    NotRead,               // the reply is not looked at
};

// What is said of an operation besides its fields.
struct ServerOperation {
    const char* requestType;
    SuccessRule success;
    // The in-flight key its requests go under unless a sender names one;
    // the request type when null.
    const char* key = nullptr;
    // A "RETURN_CODE" by which the server says there is nothing to show (a
    // reply not a success by the rule): such a reply is Empty, not refused.
    const char* emptyCode = nullptr;
    // A "RETURN_CODE" of a refusal that closes what was asked about (the
    // screen leaves): such a refusal is closed().
    const char* closedCode = nullptr;
    // What of the reply its readers read, when that is less than all of it:
    // the reply is parsed keeping only that (platform::parseJson).
    const platform::JsonKeep& (*replyKept)() = nullptr;

    // Whether `reply` is a success by the declared rule (always true for NotRead).
    bool succeeded(const platform::Json& reply) const;
    const char* requestKey() const { return key ? key : requestType; }
};

// A field's value as the caller has it; the declaration decides how it is written.
using FieldValue = std::variant<std::string, std::int64_t>;

// A value left out on purpose: it goes out as the empty text.
struct Absent {};
inline constexpr Absent absent{};

namespace opdetail {

// A field's wire name, as a template argument.
template <std::size_t N>
struct Name {
    constexpr Name(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

}  // namespace opdetail

// One field of an operation: its kind, its wire name and the caller's value.
// It has no default: an operation's value cannot be left out by omission.
template <FieldKind Kind, opdetail::Name WireName>
struct Field {
    static constexpr FieldKind kind = Kind;
    static constexpr const char* name = WireName.text;

    Field(std::string text) : value(std::move(text)) {}
    Field(const char* text) : value(std::string(text)) {}
    Field(std::int64_t number) : value(number) {}
    Field(int number) : value(std::int64_t{number}) {}
    Field(FieldValue given) : value(std::move(given)) {}
    Field(Absent) : value(std::string()) {}

    FieldValue value;
};

template <opdetail::Name N>
using Text = Field<FieldKind::Text, N>;
template <opdetail::Name N>
using Number = Field<FieldKind::Number, N>;
template <opdetail::Name N>
using PageNumber = Field<FieldKind::PageNumber, N>;
template <opdetail::Name N>
using Decimal = Field<FieldKind::Decimal, N>;
template <opdetail::Name N>
using NullableText = Field<FieldKind::NullableText, N>;

namespace opdetail {

template <class T>
inline constexpr bool isField = false;
template <FieldKind K, Name N>
inline constexpr bool isField<Field<K, N>> = true;

// Converts to any field and nothing else: it counts an operation's fields.
struct AnyField {
    template <class F>
    requires isField<F>
    operator F() const;
};

template <class T, std::size_t... I>
constexpr bool takes(std::index_sequence<I...>) {
    return requires {
        T{(void(I), AnyField{})...};
    };
}

inline constexpr std::size_t kMaxFields = 16;

template <class T, std::size_t N = kMaxFields>
constexpr std::size_t fieldCount() {
    if constexpr (takes<T>(std::make_index_sequence<N>{})) {
        return N;
    } else {
        static_assert(N > 0, "an operation's members are all fields (at most 16)");
        if constexpr (N > 0) return fieldCount<T, N - 1>();
        return 0;
    }
}

// The fields of `v`, in declaration order.
template <class T>
auto tieFields(const T& v) {
    constexpr std::size_t n = fieldCount<T>();
    if constexpr (n == 0) {
        return std::tuple<>();
    } else if constexpr (n == 1) {
        const auto& [a] = v;
        return std::tie(a);
    } else if constexpr (n == 2) {
        const auto& [a, b] = v;
        return std::tie(a, b);
    } else if constexpr (n == 3) {
        const auto& [a, b, c] = v;
        return std::tie(a, b, c);
    } else if constexpr (n == 4) {
        const auto& [a, b, c, d] = v;
        return std::tie(a, b, c, d);
    } else if constexpr (n == 5) {
        const auto& [a, b, c, d, e] = v;
        return std::tie(a, b, c, d, e);
    } else if constexpr (n == 6) {
        const auto& [a, b, c, d, e, f] = v;
        return std::tie(a, b, c, d, e, f);
    } else if constexpr (n == 7) {
        const auto& [a, b, c, d, e, f, g] = v;
        return std::tie(a, b, c, d, e, f, g);
    } else if constexpr (n == 8) {
        const auto& [a, b, c, d, e, f, g, h] = v;
        return std::tie(a, b, c, d, e, f, g, h);
    } else if constexpr (n == 9) {
        const auto& [a, b, c, d, e, f, g, h, i] = v;
        return std::tie(a, b, c, d, e, f, g, h, i);
    } else if constexpr (n == 10) {
        const auto& [a, b, c, d, e, f, g, h, i, j] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j);
    } else if constexpr (n == 11) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k);
    } else if constexpr (n == 12) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l);
    } else if constexpr (n == 13) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m);
    } else if constexpr (n == 14) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n);
    } else if constexpr (n == 15) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o);
    } else {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p);
    }
}

struct NamedValue {
    const char* name;
    FieldKind kind;
    const FieldValue* value;
};

platform::Json buildRequest(const ServerOperation& op, std::span<const NamedValue> values);
std::string buildPacket(const ServerOperation& op, std::span<const NamedValue> values);

template <class Values>
auto namedValues(const Values& values) {
    return std::apply(
        [](const auto&... field) {
            return std::array<NamedValue, sizeof...(field)>{NamedValue{field.name, field.kind, &field.value}...};
        },
        tieFields(values));
}

}  // namespace opdetail

// The operation `Values` is the values of.
template <class Values>
concept OperationValues = requires {
    { Values::operation } -> std::convertible_to<const ServerOperation&>;
};

// The request's JSON (a platform::Json; the caller includes platform/Json.h):
// "requestType", then one member per field, in order.
template <OperationValues Values>
auto requestOf(const Values& values) {
    const auto named = opdetail::namedValues(values);
    return opdetail::buildRequest(Values::operation, named);
}
// The same as JSON text (platform::toJsonText).
template <OperationValues Values>
std::string packetOf(const Values& values) {
    const auto named = opdetail::namedValues(values);
    return opdetail::buildPacket(Values::operation, named);
}

// The operations several layers send.
namespace op {

struct CHECKVERSION {
    static constexpr ServerOperation operation{"CHECKVERSION", SuccessRule::ReturnCode};
    static constexpr auto reply = &VersionResult::VersionResultWithDict;
    Text<"versionCode"> versionCode;
    Text<"clientType"> clientType;
};

struct FINDMERCHANTBANNERS {
    static constexpr ServerOperation operation{"FINDMERCHANTBANNERS", SuccessRule::ReturnCode};
    static constexpr auto reply = &BannerResult::bannerResultWithDict;
};

// Sent and judged only by sendParentLogin (common/ParentLogin.h), under the
// shared key of every login; its reply is built only as far as the login
// reads it.
struct PARENTLOGIN {
    static constexpr ServerOperation operation{"PARENTLOGIN", SuccessRule::ReturnMessage, "httpLogInFormat", nullptr,
                                               nullptr,       &LogInResult::replyKept};
    Text<"mobilePhone"> mobilePhone;
    Text<"loginPwd"> loginPwd;
    Text<"clientType"> clientType;
    Text<"versionCode"> versionCode;
};

struct UPDATECLIENT {
    static constexpr ServerOperation operation{"UPDATECLIENT", SuccessRule::NotRead};
    Text<"parentCode"> parentCode;
    Text<"clientId"> clientId;
    Text<"userType"> userType;
};

// The class contacts that become messaging users.
struct GETTEACHERCONTACT {
    static constexpr ServerOperation operation{"GETTEACHERCONTACT", SuccessRule::ReturnMessage};
    static constexpr auto reply = &ContactInfo::ContactInfoWithDict;
    Text<"classCode"> classCode;
    Text<"parentCode"> parentCode;
};

// Class circle pictures (WebServiceManager).
struct ADDCLASSPOSTPIC {
    static constexpr ServerOperation operation{"ADDCLASSPOSTPIC", SuccessRule::ReturnCode};
    Text<"VERSIONCODE"> VERSIONCODE;
    Text<"postCode"> postCode;
};

// One fee project (the shop's fee screens; the class board's fee notice).
struct FINDPAYPROJECTDETAILS {
    static constexpr ServerOperation operation{"FINDPAYPROJECTDETAILS", SuccessRule::ReturnCode};
    static constexpr auto reply = &PayDetailInfoResult::of;
    Text<"proCode"> proCode;
    Text<"stuCode"> stuCode;
    Text<"parentCode"> parentCode;
};

}  // namespace op

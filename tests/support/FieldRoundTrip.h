// The round trip of a reply model's field table (common/ModelFields.h): a
// reply record as the server sends it goes in through the model's factory,
// and the model's fields come out, each compared with the reply's member of
// its name. The record's text and number members must be exactly the
// table's names (a key the table lacks or a field the reply never sends
// fails), and each field, made null, false, an array, an object or missing in turn,
// reads as its empty value while the others keep theirs.
//
// Pure functions over values; any thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/ModelFields.h"
#include "platform/Json.h"

namespace testsupport {

// The member `name` of `record`; null when it has none.
inline platform::Json memberOf(const platform::Json& record, std::string_view name) {
    auto it = record.find(std::string(name));
    return it == record.end() ? platform::Json() : *it;
}

// The field's value in `model` as text ("<absent>" for an absent optional).
template <class M>
std::string fieldText(const M& model, const ModelField<M>& field) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = model.*member;
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::int64_t>)
                return std::to_string(value);
            else if constexpr (std::is_same_v<V, std::string>)
                return value;
            else
                return value ? *value : std::string("<absent>");
        },
        field.member);
}

// What the field holds when the reply's member is `value` (null: missing).
template <class M>
std::string expectedText(const ModelField<M>& field, const platform::Json& value) {
    return std::visit(
        [&](auto member) -> std::string {
            using V = std::decay_t<decltype(std::declval<M&>().*member)>;
            if constexpr (std::is_same_v<V, std::int64_t>) {
                if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
                if (value.is_string()) return value.get<std::string>();  // numeric text in the samples
                return "0";
            } else {
                if (value.is_string()) return value.get<std::string>();
                if (value.is_number()) return value.dump();
                return std::is_same_v<V, std::string> ? std::string() : std::string("<absent>");
            }
        },
        field.member);
}

// Reply envelopes for the round trip of the envelope models: a success, a
// refusal without a result, and a code and message sent as numbers.
inline std::vector<platform::Json> envelopes() {
    return {platform::Json::parse(R"({"RETURN_CODE": "00", "RETURN_MSG": "操作成功", "RESULT": {}})"),
            platform::Json::parse(R"({"RETURN_CODE": "01", "RETURN_MSG": "无数据"})"),
            platform::Json::parse(R"({"RETURN_CODE": 0, "RETURN_MSG": 629145, "RESULT": []})")};
}

// `byHand`: text members the factory reads beside the table (packed lists).
template <class M, class Factory>
void expectRoundTrip(const platform::Json& record, Factory&& make, const std::set<std::string>& byHand = {}) {
    std::set<std::string> names, keys;
    for (const ModelField<M>& field : M::fields()) names.emplace(field.name);
    for (auto& [key, value] : record.items())
        if ((value.is_string() || value.is_number()) && !byHand.count(key)) keys.insert(key);
    EXPECT_EQ(keys, names) << "the reply's text and number members are the field table";

    std::shared_ptr<M> model = make(record);
    ASSERT_TRUE(model);
    for (const ModelField<M>& field : M::fields())
        EXPECT_EQ(fieldText(*model, field), expectedText(field, memberOf(record, field.name))) << field.name;

    for (const ModelField<M>& spoilt : M::fields()) {
        for (const platform::Json& odd : {platform::Json(nullptr), platform::Json(false), platform::Json::array({"x"}),
                                          platform::Json::object({{"x", 1}})}) {
            platform::Json copy = record;
            copy[std::string(spoilt.name)] = odd;
            std::shared_ptr<M> read = make(copy);
            for (const ModelField<M>& field : M::fields()) {
                platform::Json value = field.name == spoilt.name ? platform::Json() : memberOf(record, field.name);
                EXPECT_EQ(fieldText(*read, field), expectedText(field, value))
                    << field.name << " with " << spoilt.name << " = " << odd.dump();
            }
        }
        platform::Json copy = record;
        copy.erase(std::string(spoilt.name));
        std::shared_ptr<M> read = make(copy);
        EXPECT_EQ(fieldText(*read, spoilt), expectedText(spoilt, platform::Json())) << spoilt.name << " missing";
    }
}

// One model's round trips in a table of models: its name (the failure's
// trace) and its checks.
struct RoundTripRow {
    const char* model;
    std::function<void()> check;
};

// Runs each row's checks under its model's name.
inline void checkEachModel(std::initializer_list<RoundTripRow> rows) {
    for (const RoundTripRow& row : rows) {
        SCOPED_TRACE(row.model);
        row.check();
    }
}

}  // namespace testsupport

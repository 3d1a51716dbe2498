// Helpers shared by the reply models of every folder.
//
// A reply model reads its members through the tolerant accessors of
// platform/Json.h, so a missing, null or wrongly typed member gives the
// empty value. Lists of records go through decodeObjects, which skips
// elements that are not JSON objects (a record cannot be made from them).
//
// Thread contract: pure functions.
#pragma once

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/ModelFields.h"
#include "platform/Json.h"

// Sets each field of `table` (by default M's field table, M::fields(),
// common/ModelFields.h; a part of it where a reply keeps less of the model)
// in `model` from the member of `dict` with its name, as the field's type
// says; a missing, null or wrongly typed member gives the empty value.
template <class M>
void readFields(M& model, const platform::Json& dict, FieldTable<M> table) {
    for (const ModelField<M>& field : table) {
        std::visit(
            [&](auto member) {
                auto& value = model.*member;
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, std::int64_t>) {
                    value = platform::jInt(dict, field.name);
                } else if constexpr (std::is_same_v<V, std::string>) {
                    value = platform::jString(dict, field.name);
                } else {
                    value = platform::jOptString(dict, field.name);
                }
            },
            field.member);
    }
}

template <class M>
void readFields(M& model, const platform::Json& dict) {
    readFields(model, dict, M::fields());
}

// One record per object element of `array`, in order; `make` builds a record
// from one object. A value that is not an array gives an empty list.
template <class Make>
auto decodeObjects(const platform::Json& array, Make&& make) {
    using Record = std::invoke_result_t<Make&, const platform::Json&>;
    std::vector<Record> out;
    if (!array.is_array()) return out;
    out.reserve(array.size());
    for (const auto& element : array) {
        if (element.is_object()) out.push_back(make(element));
    }
    return out;
}

// `text` cut at every occurrence of `separator`, in order: a text without it
// is one piece, "" is one empty piece, a trailing separator gives a last
// empty piece.
std::vector<std::string> componentsSeparatedByString(const std::string& text, const std::string& separator);

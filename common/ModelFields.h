// The field table of a reply model: the one list of its text and number
// fields. Each entry names the field (its key in the server's reply and, for
// a model the local cache database keeps, its column in the cache: the same
// text) and the member that holds it; the member's type gives the rest:
//
//   std::string                 reply: text (a number reads as its decimal
//                               text); cache: TEXT, an empty text stored as
//                               NULL
//   std::optional<std::string>  reply: text, absent when missing or not
//                               text or a number; cache: TEXT, absent
//                               stored as NULL
//   std::int64_t                reply: a number or numeric text, else 0;
//                               cache: INTEGER
//
// The reply reader (readFields in common/ModelDecoding.h) and, for cached
// models, the cache's tables (create, insert, read back in
// common/ZorvoDBClient.cpp) are made from the table, so a field is added or
// renamed in one place. Nested records and lists are read by the model's
// factory beside its table. The order of
// the entries is the order of the table's columns.
//
// Thread contract: the tables are constants, readable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

template <class M>
struct ModelField {
    using Member = std::variant<std::string M::*, std::optional<std::string> M::*, std::int64_t M::*>;
    std::string_view name;
    Member member;
};

template <class M>
using FieldTable = std::span<const ModelField<M>>;

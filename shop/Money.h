// Money: an amount in yuan exactly as the server sent it, kept in whole
// cents. Prices, totals and fee amounts are read from the server's number or
// decimal text, multiplied and summed in cents, shown as "19.90" and sent
// back as the decimal text of the same value (a Decimal field of
// common/ServerOperations.h writes it as the JSON number 19.9). Nothing here
// goes through single precision, so 19.90 stays 19.90 and ten times 0.10 is
// 1.00.
//
// Amounts beyond ±10^13 yuan, texts that are not decimals and other JSON
// read as 0 (Money::parse tells them apart). Products and sums saturate
// instead of overflowing.
//
// Thread contract: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/JsonFwd.h"

class Money {
public:
    Money() = default;
    static Money fromCents(std::int64_t cents) { return Money(cents); }
    // "19.9", "19.90", "-3", "0.105" (rounded half away from zero to 0.11);
    // nothing for any other text.
    static std::optional<Money> parse(std::string_view text);
    // A JSON number or decimal text; 0 for anything else.
    static Money fromJson(const platform::Json& value);

    std::int64_t cents() const { return cents_; }
    // "19.90": two decimals, a minus sign when below zero.
    std::string text() const;
    // "￥19.90".
    std::string yuan() const { return "￥" + text(); }
    // Whether a price, fee or order can be this much (from zero to a hundred
    // million yuan).
    bool plausible() const;
    // What a screen shows: yuan(), or "￥0.00" for an amount that is not
    // plausible().
    std::string shownYuan() const;

    Money operator+(Money other) const;
    Money operator*(std::int64_t count) const;
    bool operator==(const Money&) const = default;

private:
    explicit Money(std::int64_t cents) : cents_(cents) {}
    std::int64_t cents_ = 0;
};

// A quantity text as a count ("3" is 3); a text that is not a whole number
// from 0 to 1000000 counts 0.
std::int64_t quantityOf(std::string_view text);

// Money: an amount in yuan exactly as the server sent it, kept in whole
// cents. Prices, totals and fee amounts are read from the server's number or
// decimal text, multiplied and summed in cents, shown as "19.90" and sent
// back as the decimal text of the same value (a Decimal field of
// common/ServerOperations.h writes it as the JSON number 19.9). Nothing here
// goes through single precision, so 19.90 stays 19.90 and ten times 0.10 is
// 1.00.
//
// A value that is not a plain decimal ("1e300", "12abc", "NaN", "inf", the
// empty text, a number beyond ±10^13 yuan, an object) is no amount at all:
// isAmount() is false, it is shown empty, its text is empty and a product or
// sum with it is no amount either, so it can never become a price, total or
// fee that is ordered or paid. A missing value (absent or JSON null) is no
// amount either: the server did not say what it costs, and "0.00" from the
// server is the way to say it is free.
// Products and sums of amounts saturate instead of overflowing.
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
    // What is no amount (see above).
    static Money none() { return Money(0, false); }
    // "19.9", "19.90", "-3", "0.105" (rounded half away from zero to 0.11);
    // nothing for any other text.
    static std::optional<Money> parse(std::string_view text);
    // A JSON number or decimal text; none() for anything else, a missing
    // value (null) too.
    static Money fromJson(const platform::Json& value);
    // A fee's amount as the server's text: the amount when the text is a
    // plain decimal, none() otherwise (the empty text too).
    static Money fromText(std::string_view text);

    bool isAmount() const { return amount_; }
    std::int64_t cents() const { return cents_; }
    // "19.90": two decimals, a minus sign when below zero; "" for none().
    std::string text() const;
    // "￥19.90"; "" for none().
    std::string yuan() const;
    // Whether a price, fee or order can be this much: an amount from zero to
    // a hundred million yuan.
    bool plausible() const;
    // What a screen shows: yuan(), or nothing for a value that is not
    // plausible().
    std::string shownYuan() const;

    Money operator+(Money other) const;
    Money operator*(std::int64_t count) const;
    bool operator==(const Money&) const = default;

private:
    explicit Money(std::int64_t cents, bool amount = true) : cents_(cents), amount_(amount) {}
    std::int64_t cents_ = 0;
    bool amount_ = true;
};

// A quantity text as a count ("3" is 3); a text that is not a whole number
// from 0 to 1000000 counts 0.
std::int64_t quantityOf(std::string_view text);

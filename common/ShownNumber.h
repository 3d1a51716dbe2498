// A count or an amount from the server as a screen shows it. The models keep
// what the server sent; a screen asks here, when it fills a label, whether
// the number is one a real account, shop or class can have, and shows the
// screen's empty value instead of one that is not (a points balance of
// -9223372036854775808, a price of 1e300, a stock of "NaN", a negative count
// of praises).
//
// A number is sane when it is finite, within its kind's range and, for a
// count, whole. A text is read as sent: an optional sign, digits with an
// optional fraction and exponent ("12", "-3", "19.90", "1e3"); blanks,
// "inf", "nan", hexadecimal and anything else are no number.
//
// Thread contract: pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shown {

struct Range {
    double lowest;
    double highest;
    bool whole;  // a count: no fraction
};

// A parent's points balance.
inline constexpr Range kPoints{-1e9, 1e9, false};
// Praises, votes, pupils, items in stock.
inline constexpr Range kCount{0, 1e9, true};
// Items bought on one order line or one order (at most a million of one
// thing, as an order can ask).
inline constexpr Range kQuantity{0, 1e6, true};
// A price, fee, refund or order total in yuan (a hundred million).
inline constexpr Range kYuan{0, 1e8, false};

// The number in `text` when it is one (see above), whatever its range.
std::optional<double> numberIn(std::string_view text);

bool sane(double value, Range range);
bool sane(std::string_view text, Range range);

// `text` as sent when it is a sane number, else `empty`.
std::string number(std::string_view text, Range range, std::string_view empty);
// `value` in decimals when it is sane, else `empty`.
std::string count(std::int64_t value, Range range, std::string_view empty);

}  // namespace shown

/*
 * Converts server numbers and decimal texts to whole cents and back. parse does the exact digit
 * work, and fromJson and fromText turn anything it or a JSON value cannot give into none(). Sums
 * and products keep none() once either side is none(), and they saturate at kMaxCents, so a total
 * cannot wrap around.
 */
#include "shop/Money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/ShownNumber.h"
#include "platform/Json.h"

namespace {
constexpr std::int64_t kMaxCents = 1'000'000'000'000'000;  // 10^13 yuan

// Saturates at ±kMaxCents instead of letting the cast to int64 overflow.
std::int64_t clampCents(long double cents) {
    if (cents > static_cast<long double>(kMaxCents)) return kMaxCents;
    if (cents < -static_cast<long double>(kMaxCents)) return -kMaxCents;
    return static_cast<std::int64_t>(cents);
}
}  // namespace

std::optional<Money> Money::parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string_view whole = text, fraction;
    if (auto dot = text.find('.'); dot != std::string_view::npos) {
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
    }
    // This rejects "", "+", "-" and "." on their own. ".5" gives 50 cents and "5." gives 500.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // At most 13 whole digits keeps whole * 100 below 10^15 cents, well inside int64, so
    // "12345678901234" is refused.
    if (whole.size() > 13) return std::nullopt;
    for (char c : whole)
        if (c < '0' || c > '9') return std::nullopt;
    for (char c : fraction)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t cents = 0;
    for (char c : whole) cents = cents * 10 + (c - '0');
    cents *= 100;
    // Only the first three fraction digits count: "0.105" gives 10 + 0 + 1 = 11 cents and "0.1049"
    // gives 10. The sign is applied after rounding, so "-0.105" becomes -11.
    if (fraction.size() > 0) cents += (fraction[0] - '0') * 10;
    if (fraction.size() > 1) cents += fraction[1] - '0';
    if (fraction.size() > 2 && fraction[2] >= '5') cents += 1;
    return Money(negative ? -cents : cents);
}

Money Money::fromJson(const platform::Json& value) {
    // A price or total the server left out (absent or null) is none it gave:
    // never 0, which would be ordered and paid as free.
    if (value.is_null()) return none();
    constexpr long double kMaxYuan = static_cast<long double>(kMaxCents) / 100;
    if (value.is_number_integer()) {
        long double v = value.is_number_unsigned() ? static_cast<long double>(value.get<std::uint64_t>())
                                                   : static_cast<long double>(value.get<std::int64_t>());
        // The bound is checked in long double before scaling, so a huge unsigned value becomes
        // none() instead of wrapping.
        if (v > kMaxYuan || v < -kMaxYuan) return none();
        return Money(static_cast<std::int64_t>(v * 100));
    }
    if (value.is_number_float()) {
        double v = value.get<double>();
        if (!std::isfinite(v) || v > 1e13 || v < -1e13) return none();
        // A double seldom holds cents exactly: 19.9 * 100 is 1989.999…, which llround makes 1990.
        return Money(std::llround(v * 100.0));
    }
    if (value.is_string()) return fromText(value.get_ref<const std::string&>());
    return none();
}

Money Money::fromText(std::string_view text) {
    return parse(text).value_or(none());
}

std::string Money::yuan() const {
    return amount_ ? "￥" + text() : std::string();
}

std::string Money::text() const {
    if (!amount_) return {};
    // The digits are built from the magnitude and the sign is added once, so -5 cents prints
    // "-0.05" and 1990 prints "19.90".
    std::int64_t c = cents_ < 0 ? -cents_ : cents_;
    std::string out = cents_ < 0 ? "-" : "";
    out += std::to_string(c / 100);
    out += '.';
    out += static_cast<char>('0' + (c % 100) / 10);
    out += static_cast<char>('0' + c % 10);
    return out;
}

bool Money::plausible() const {
    return amount_ && shown::sane(static_cast<double>(cents_) / 100.0, shown::kYuan);
}

std::string Money::shownYuan() const {
    return plausible() ? yuan() : std::string();
}

Money Money::operator+(Money other) const {
    // If either side is none(), the sum is none(), so an unknown price never adds in as zero.
    if (!amount_ || !other.amount_) return none();
    return Money(clampCents(static_cast<long double>(cents_) + other.cents_));
}

Money Money::operator*(std::int64_t count) const {
    if (!amount_) return none();
    return Money(clampCents(static_cast<long double>(cents_) * count));
}

std::int64_t quantityOf(std::string_view text) {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars must consume the whole text. "3" gives 3, while "3a", " 3", "-1", "" and
    // "1000001" all count as 0.
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > 1'000'000) return 0;
    return n;
}

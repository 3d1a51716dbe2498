/*
 * Implements the simulated touches of simple controls. Each simulate call returns false and
 * changes nothing when the control takes no touches; otherwise it updates the value, sends
 * ValueChanged and returns true, keeping the control alive while the actions run. DatePicker also
 * answers typed text by parsing it against the pattern of its mode and then picking that date.
 */
#include "platform/ui/SimpleControls.h"

#include <algorithm>

#include "platform/Dates.h"

namespace platform {

bool Switch::simulateToggle() {
    if (!acceptsTouches()) return false;
    auto keep = shared_from_this();
    on_ = !on_;
    sendActions(ValueChanged);
    return true;
}

SegmentedControl::SegmentedControl(std::vector<std::string> items, Rect frame)
    : Control(frame), titles_(std::move(items)) {}

std::string SegmentedControl::titleForSegment(int i) const {
    // An out-of-range index gives an empty title, and setTitle ignores it.
    if (i < 0 || i >= numberOfSegments()) return {};
    return titles_[static_cast<std::size_t>(i)];
}

void SegmentedControl::setTitle(const std::string& t, int i) {
    if (i >= 0 && i < numberOfSegments()) titles_[static_cast<std::size_t>(i)] = t;
}

void SegmentedControl::insertSegment(const std::string& t, int i) {
    // An index past the end appends and a negative one prepends.
    i = std::clamp(i, 0, numberOfSegments());
    titles_.insert(titles_.begin() + i, t);
}

void SegmentedControl::removeAllSegments() {
    titles_.clear();
    selectedSegmentIndex = kNoSegment;
}

bool SegmentedControl::simulateSelect(int i) {
    if (!acceptsTouches() || i < 0 || i >= numberOfSegments()) return false;
    auto keep = shared_from_this();
    // A momentary control reports the tap but keeps no selection.
    selectedSegmentIndex = momentary ? kNoSegment : i;
    sendActions(ValueChanged);
    return true;
}

std::string SegmentedControl::visibleText() const {
    std::string s;
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (i) s += " | ";
        // The selected title gets a leading star: "A | *B | C" when segment 1 is selected.
        s += i == selectedSegmentIndex ? "*" + titles_[static_cast<std::size_t>(i)]
                                       : titles_[static_cast<std::size_t>(i)];
    }
    return s;
}

bool DatePicker::simulatePick(double d) {
    if (!acceptsTouches()) return false;
    auto keep = shared_from_this();
    // The picked date is clamped into the optional minimum and maximum before it is stored.
    if (minimumDate) d = std::max(d, *minimumDate);
    if (maximumDate) d = std::min(d, *maximumDate);
    date = d;
    sendActions(ValueChanged);
    return true;
}

namespace {
const char* datePattern(DatePickerMode mode) {
    switch (mode) {
        case DatePickerMode::Date:
            return "yyyy-MM-dd";
        case DatePickerMode::Time:
            return "HH:mm";
        default:
            return "yyyy-MM-dd HH:mm";
    }
}
}  // namespace

std::string DatePicker::visibleText() const {
    return formatDate(date, datePattern(datePickerMode));
}

std::string DatePicker::question() const {
    return std::string("date picker: type a date as ") + datePattern(datePickerMode);
}

std::string DatePicker::answer(const std::string& text) {
    // A date the wheels can show: it reads back as it was typed (no 13th month).
    auto exactly = [](const std::string& t, const char* pattern) -> std::optional<double> {
        auto d = parseDate(t, pattern);
        // Formatting the parsed date again and comparing rejects text the parser accepts loosely
        // but would print differently.
        if (d && formatDate(*d, pattern) == t) return d;
        return std::nullopt;
    };
    std::optional<double> d;
    // A time alone is joined to the day of the current date, so picking a time keeps the day.
    if (datePickerMode == DatePickerMode::Time)
        d = exactly(formatDate(date, "yyyy-MM-dd") + " " + text, "yyyy-MM-dd HH:mm");
    else
        d = exactly(text, datePattern(datePickerMode));
    // In date-and-time mode a date with no time is also accepted.
    if (!d && datePickerMode == DatePickerMode::DateAndTime) d = exactly(text, "yyyy-MM-dd");
    if (!d) return std::string("not a date as ") + datePattern(datePickerMode) + ": \"" + text + "\"";
    return simulatePick(*d) ? "" : "the date picker takes no touches";
}

bool PageControl::simulateTap(bool rightHalf) {
    if (!acceptsTouches() || numberOfPages <= 0) return false;
    auto keep = shared_from_this();
    // Taps step one page and are clamped: on the last of 4 pages, a right tap leaves currentPage
    // at 3.
    currentPage = std::clamp(currentPage + (rightHalf ? 1 : -1), 0, numberOfPages - 1);
    sendActions(ValueChanged);
    return true;
}

std::string PageControl::describe() const {
    return Control::describe() + " page " + std::to_string(currentPage + 1) + "/" + std::to_string(numberOfPages);
}

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle s) : View(Rect(0, 0, 20, 20)), style(s) {
    if (s == ActivityIndicatorStyle::WhiteLarge) setFrame(Rect(0, 0, 37, 37));
    // Starts hidden when it hides while stopped, since it is not animating yet.
    hidden = hidesWhenStopped;
}

void ActivityIndicator::startAnimating() {
    animating_ = true;
    hidden = false;
}

void ActivityIndicator::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped) hidden = true;
}

}  // namespace platform

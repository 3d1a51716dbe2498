// The small controls: switch, segmented control, date picker, page control
// and activity indicator. Each user-facing change (a flip, a segment tap, a
// picked date, a dot tap) sends ValueChanged; programmatic changes do not.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Answerable.h"
#include "platform/ui/Control.h"

namespace platform {

class Switch : public Control {
public:
    explicit Switch(Rect frame = Rect(0, 0, 51, 31)) : Control(frame) {}
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false) { on_ = on; }
    Color onTintColor = Color::rgb(76, 217, 100);
    // What a finger does: flips the switch and sends ValueChanged.
    bool simulateToggle();
    std::string describe() const override { return Control::describe() + (on_ ? " on" : " off"); }

private:
    bool on_ = false;
};

class SegmentedControl : public Control {
public:
    explicit SegmentedControl(std::vector<std::string> items, Rect frame = {});
    static constexpr int kNoSegment = -1;

    int numberOfSegments() const { return static_cast<int>(titles_.size()); }
    std::string titleForSegment(int index) const;
    void setTitle(const std::string& title, int index);
    void insertSegment(const std::string& title, int index);
    void removeAllSegments();
    int selectedSegmentIndex = kNoSegment;
    Color tintColor = Color::rgb(0, 122, 255);
    bool momentary = false;
    // What a finger does: selects segment `index` and sends ValueChanged.
    bool simulateSelect(int index);
    std::string visibleText() const override;

private:
    std::vector<std::string> titles_;
};

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// Answered with a date typed as the wheels show it: "yyyy-MM-dd" (date
// mode), "HH:mm" (time mode, on the day shown) or "yyyy-MM-dd HH:mm".
class DatePicker : public Control, public Answerable {
public:
    explicit DatePicker(Rect frame = Rect(0, 0, 320, 216)) : Control(frame) {}
    DatePickerMode datePickerMode = DatePickerMode::DateAndTime;
    double date = 0;  // seconds since 1970
    std::optional<double> minimumDate, maximumDate;
    // What a finger does: picks `date` (kept within the limits) and sends ValueChanged.
    bool simulatePick(double date);
    // The date as the wheels show it.
    std::string visibleText() const override;
    std::string question() const override;
    std::string answer(const std::string& text) override;
};

class PageControl : public Control {
public:
    explicit PageControl(Rect frame = {}) : Control(frame) {}
    int numberOfPages = 0;
    int currentPage = 0;
    bool hidesForSinglePage = false;
    Color pageIndicatorTintColor = Color::white(1, 0.5);
    Color currentPageIndicatorTintColor = Color::whiteColor();
    Size sizeForNumberOfPages(int pages) const { return {pages > 0 ? pages * 16.0 - 9 + 14 : 0, 37}; }
    // What a finger does: a tap on the right half goes forward one page, on
    // the left half back one; sends ValueChanged.
    bool simulateTap(bool rightHalf);
    std::string describe() const override;
};

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicator : public View {
public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ActivityIndicatorStyle style;
    bool hidesWhenStopped = true;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    std::string describe() const override { return View::describe() + (animating_ ? " spinning" : ""); }

private:
    bool animating_ = false;
};

}  // namespace platform

// The two date pieces of the leave form and the leave records: the range
// bar (start day, "至", end day, as two buttons tagged 0 and 1) and the
// date panel that slides up from below the screen with a day picker and
// "确定". Days are "yyyy-MM-dd" texts.
//
// The panel is W × 240, its top at the view's bottom while hidden; show()
// and hide() slide it in 0.5 s. Turning the picker calls onPick with the
// day; "确定" calls onConfirm. The picker is not moved to a button's day.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"

class DateRangeBar : public platform::View {
public:
    // A white strip of `frame` with the two days.
    DateRangeBar(platform::Rect frame, const std::string& startDate, const std::string& endDate);
    std::shared_ptr<platform::Button> startDateBtn, endDateBtn;
    std::shared_ptr<platform::Label> timeLabel;
    // A tap on either day button, with the button.
    std::function<void(platform::Button&)> onSelect;
};

class DatePanel : public platform::View {
public:
    static constexpr double kHeight = 240;
    static constexpr double kSlideDuration = 0.5;

    // Hidden below a view `viewHeight` high and `width` wide.
    DatePanel(double width, double viewHeight, platform::Color stripColor);
    std::shared_ptr<platform::DatePicker> datePicker;
    std::shared_ptr<platform::Button> sureButton;
    std::function<void(const std::string& day)> onPick;
    std::function<void()> onConfirm;

    void show();
    void hide();
    bool isShown() const { return shown_; }

private:
    double bottom() const;

    double viewHeight_;
    bool shown_ = false;
};

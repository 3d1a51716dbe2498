/*
 * Builds the leave form's date widgets. DateRangeBar splits its width into a start-day button, a
 * 50-point "至" label and an end-day button, and forwards each tap to onSelect with the tapped
 * button. DatePanel is a strip holding "确定" above a day picker: every picker change calls onPick
 * with a "yyyy-MM-dd" text, and "确定" calls onConfirm. show() and hide() only animate the panel's y
 * within its superview.
 */
#include "classlife/LeaveDates.h"

#include "common/CustomMethod.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/ui/ImageView.h"

using namespace platform;

DateRangeBar::DateRangeBar(Rect frame, const std::string& startDate, const std::string& endDate) : View(frame) {
    backgroundColor = Color::whiteColor();
    const double w = frame.width(), h = frame.height();
    // The two buttons share what is left after the 50-point label. For example, w 320 gives half
    // 135, so the start button spans 0–135, the label 135–185 and the end button 185–320.
    const double half = (w - 50) / 2;
    timeLabel = std::make_shared<Label>(Rect(half, 0, 50, h));
    timeLabel->text = "至";
    timeLabel->font = Font::system(16);
    timeLabel->textAlignment = TextAlignment::Center;
    timeLabel->backgroundColor = Color::clear();
    addSubview(timeLabel);
    const Color green = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    auto make = [&](double x, const std::string& day, int tag) {
        auto b = std::make_shared<Button>(Rect(x, 0, half, h));
        b->setTitle(day);
        b->setTitleColor(green);
        b->titleLabel()->font = Font::system(16);
        b->tag = tag;
        // The action captures a raw pointer rather than b, so the button's own action closure does
        // not hold a shared reference to the button.
        Button* raw = b.get();
        b->addAction(
            [this, raw](Control&) {
                // Tags 0 and 1 tell the handler which day was tapped. Nothing happens while
                // onSelect is unset.
                if (onSelect) onSelect(*raw);
            },
            TouchUpInside, this);
        addSubview(b);
        return b;
    };
    startDateBtn = make(0, startDate, 0);
    endDateBtn = make(half + 50, endDate, 1);
    auto line = std::make_shared<ImageView>(Rect(0, h - 1, w, 1));
    line->image = Image::named("line01");
    addSubview(line);
}

DatePanel::DatePanel(double width, double viewHeight, Color stripColor)
    : View(Rect(0, viewHeight, width, kHeight)), viewHeight_(viewHeight) {
    auto strip = std::make_shared<View>(Rect(0, 0, width, 40));
    strip->backgroundColor = stripColor;
    addSubview(strip);
    sureButton = std::make_shared<Button>(Rect(width - 60, 5, 50, 30));
    sureButton->cornerRadius = 5;
    sureButton->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    sureButton->setTitle("确定");
    sureButton->setTitleColor(Color::whiteColor());
    sureButton->titleLabel()->font = Font::system(13);
    sureButton->addAction(
        [this](Control&) {
            if (onConfirm) onConfirm();
        },
        TouchUpInside, this);
    strip->addSubview(sureButton);
    datePicker = std::make_shared<DatePicker>(Rect(0, 40, width, kHeight - 40));
    datePicker->datePickerMode = DatePickerMode::Date;
    datePicker->backgroundColor = Color::rgb(247, 247, 247);
    // The picker starts at today, whatever days the range bar shows.
    datePicker->date = platform::clock().now();
    datePicker->addAction(
        [this](Control&) {
            // This fires on every wheel change, not only on "确定", so the receiver sees each
            // intermediate day.
            if (onPick) onPick(formatDate(datePicker->date, "yyyy-MM-dd"));
        },
        ValueChanged, this);
    addSubview(datePicker);
}

// The view's height now: a view shown below an opaque bar is shorter than when it was made.
double DatePanel::bottom() const {
    // With no superview yet, it falls back to the height given at construction.
    return superview() ? superview()->bounds().height() : viewHeight_;
}

void DatePanel::show() {
    shown_ = true;
    const Rect f = frame();
    // This puts the panel's bottom flush with the view's bottom. For example, a 504-high superview
    // gives y = 264.
    const double y = bottom() - kHeight;
    // Only y changes; the width is kept from the current frame. shown_ is set before the slide, so
    // isShown() is already true while it animates.
    View::animate(kSlideDuration, [this, f, y] { setFrame(Rect(0, y, f.width(), kHeight)); });
}

void DatePanel::hide() {
    shown_ = false;
    const Rect f = frame();
    // The top lands on the view's bottom edge, leaving the whole 240-point panel out of sight.
    const double y = bottom();
    View::animate(kSlideDuration, [this, f, y] { setFrame(Rect(0, y, f.width(), kHeight)); });
}

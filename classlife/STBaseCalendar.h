// One month page of the month calendar: arrows for the month before and
// after, the month's title "yyyy-MM" and a grid of 6 rows of 7 day buttons
// (STCalendarCell), Sunday first. Button tags are 1000 + 10 × row + column;
// the month's days fill the buttons from the column of the 1st's weekday,
// the other buttons are hidden. Today's button shows "today_select".
//
// A page shows one month for its life: setDate() once, after it is made.
// The arrows only tell the delegate; the owner (STCalendarView) builds the
// page of the other month. The page listens for "hwTime" from when it is
// made until it goes. Days named in the last "hwTime" notification
// (user info "hwTime": a list of "yyyy-MM-dd" texts) carry the red point
// from the next setDate(); nothing in the application posts it today.
//
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// One day button with its two marks, both hidden when made.
class STCalendarCell : public platform::Button {
public:
    explicit STCalendarCell(platform::Rect frame);
    void showRedPoint() { redPoint->hidden = false; }
    void hideRedPoint() { redPoint->hidden = true; }
    void showGreenPoint() { greenPoint->hidden = false; }
    void hideGreenPoint() { greenPoint->hidden = true; }

    std::shared_ptr<platform::ImageView> redPoint;
    std::shared_ptr<platform::ImageView> greenPoint;
};

// Each operation is optional: the defaults do nothing.
class STBaseCalendarDelegate {
public:
    virtual ~STBaseCalendarDelegate() = default;
    virtual void prePressed(int year, int month) {}
    virtual void nextPressed(int year, int month) {}
    virtual void cellPressed(STCalendarCell& cell, int year, int month, int day) {}
    virtual void longCellPressed(STCalendarCell& cell, int year, int month, int day) {}
};

class STBaseCalendar : public platform::View {
public:
    static constexpr double kCellWidth = 42.5;
    static constexpr double kCellHeight = 31.5;
    static constexpr double kGap = 25.0 / 12;
    static constexpr double kGridTop = 76.5;

    explicit STBaseCalendar(platform::Rect frame);
    ~STBaseCalendar() override;

    // Shows the month of `date` (seconds since 1970, device time zone).
    void setDate(double date);
    std::weak_ptr<STBaseCalendarDelegate> delegate;

    int year = 1970;
    int month = 1;
    double currentDate = 0;
    // The marked days ("yyyy-MM-dd"), from the last "hwTime" notification.
    std::vector<std::string> aaa;
    std::shared_ptr<platform::Label> dateLabel;
    std::shared_ptr<platform::Button> leftArrow, rightArrow;

    // The day button at `row`, `column`.
    std::shared_ptr<STCalendarCell> cellAt(int row, int column) const;
    // The shown button titled `day`, or null.
    std::shared_ptr<STCalendarCell> cellForDay(int day) const;

    void prePressed();
    void nextPressed();
    void cellPressed(STCalendarCell& cell);
    void cellLongPressed(STCalendarCell& cell);

private:
    void drawCalendar(int days, int startWeekDay);
    bool CheckIsToday(int day) const;
    bool CheckIsHomeworkDay(int day) const;

    std::vector<std::shared_ptr<STCalendarCell>> cells_;
    STCalendarCell* m_selected = nullptr;
    platform::NotificationCenter::Token hwTimeToken_ = 0;
};

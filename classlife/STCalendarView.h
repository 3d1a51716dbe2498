// The month pager of the month calendar screen: shows one STBaseCalendar
// page (302 × 350 at its origin), opening on the current month, and turns
// to the month before or after when the page's arrows are pressed: the old
// page goes and a new one comes in one 0.5 s transition, a curl down
// ("preView") for the month before, a curl up ("nextView") for the month
// after. Day taps and long presses of the page go on to its own delegate.
//
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "classlife/STBaseCalendar.h"

class STCalendarViewDelegate {
public:
    virtual ~STCalendarViewDelegate() = default;
    virtual void cellPressed(STCalendarCell& cell, int year, int month, int day) {}
    virtual void longCellPressed(STCalendarCell& cell, int year, int month, int day) {}
};

class STCalendarView : public platform::View {
public:
    static constexpr double kTurnDuration = 0.5;

    // Make with create(): the pager is the delegate of its pages.
    static std::shared_ptr<STCalendarView> create(platform::Rect frame);
    explicit STCalendarView(platform::Rect frame);

    std::weak_ptr<STCalendarViewDelegate> delegate;
    std::shared_ptr<STBaseCalendar> currentView;

private:
    class Pages;
    // Shows the 1st of `month` in `year` (months outside 1-12 roll the year).
    void turnTo(int year, int month, const char* animation);
    std::shared_ptr<STBaseCalendar> makePage(double date);
    std::shared_ptr<Pages> pages_;
};

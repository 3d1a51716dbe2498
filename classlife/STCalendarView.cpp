/*
 * Turns the month calendar one page at a time. The pager keeps the shown page in currentView and
 * owns one Pages adapter, which every page holds only as its weak delegate. An arrow press reaches
 * turnTo(), which builds a fresh page for the neighbouring month and swaps it in with a
 * transition. Day taps and long presses pass straight through to the pager's own delegate.
 */
#include "classlife/STCalendarView.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/RunLoop.h"

using namespace platform;

// What the pager hears from its pages.
class STCalendarView::Pages : public STBaseCalendarDelegate {
public:
    explicit Pages(STCalendarView* owner) : owner_(owner) {}
    // month − 1 can be 0 and month + 1 can be 13; turnTo() rolls these into the year before or
    // after.
    void prePressed(int year, int month) override { owner_->turnTo(year, month - 1, "preView"); }
    void nextPressed(int year, int month) override { owner_->turnTo(year, month + 1, "nextView"); }
    void cellPressed(STCalendarCell& cell, int year, int month, int day) override {
        if (auto d = owner_->delegate.lock()) d->cellPressed(cell, year, month, day);
    }
    void longCellPressed(STCalendarCell& cell, int year, int month, int day) override {
        if (auto d = owner_->delegate.lock()) d->longCellPressed(cell, year, month, day);
    }

private:
    // The raw pointer is valid while the pager lives, since the pager holds the only strong
    // reference to this object.
    STCalendarView* owner_;  // the pager owns this object
};

STCalendarView::STCalendarView(Rect frame) : View(frame), pages_(std::make_shared<Pages>(this)) {}

// create() is needed because turnTo() calls shared_from_this(), which works only on a pager owned
// by a shared_ptr.
std::shared_ptr<STCalendarView> STCalendarView::create(Rect frame) {
    auto view = std::make_shared<STCalendarView>(frame);
    view->currentView = view->makePage(platform::clock().now());
    view->addSubview(view->currentView);
    return view;
}

std::shared_ptr<STBaseCalendar> STCalendarView::makePage(double date) {
    auto page = std::make_shared<STBaseCalendar>(Rect(0, 0, 302, 350));
    page->delegate = pages_;
    page->setDate(date);
    return page;
}

// For example, month 0 of year Y becomes month 12 of Y − 1, and month 13 becomes month 1 of Y + 1.
void STCalendarView::turnTo(int year, int month, const char* animation) {
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    auto page = makePage(dateFromComponents(DateComponents{year, month, 1, 0, 0, 0}));
    auto old = currentView;
    // The closure holds both pages by shared_ptr, so they stay alive until the swap runs inside
    // the transition.
    View::transition(shared_from_this(), kTurnDuration, animation, [this, old, page] {
        if (old) old->removeFromSuperview();
        addSubview(page);
    });
    // currentView points at the new page at once, before the transition has finished.
    currentView = page;
    // The arrow that asked belongs to the old page: let it finish first.
    postToMain([old] {});
}

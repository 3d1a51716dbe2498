/*
 * Builds one month page and keeps it in step with its month. The constructor lays out the
 * background, the two arrows, the title and 42 day buttons, and wires each button's tap and long
 * press back to this page. setDate() records the year and month, then drawCalendar() titles and
 * shows the buttons for that month. Marks come from aaa, which the "hwTime" observer fills; the
 * destructor removes that observer. Arrow presses, taps and long presses only pass the page's year
 * and month, plus the day where there is one, to the weak delegate.
 */
#include "classlife/STBaseCalendar.h"

#include <any>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/ui/Gesture.h"

using namespace platform;

// Both marks share one frame near the button's top right, so at most one of them should be shown
// at a time.
STCalendarCell::STCalendarCell(Rect frame) : Button(frame, ButtonType::Custom) {
    redPoint = std::make_shared<ImageView>(Image::named("redPoint@2x.png"));
    redPoint->setFrame(Rect(35, 5, 7.5, 7.5));
    redPoint->hidden = true;
    addSubview(redPoint);
    greenPoint = std::make_shared<ImageView>(Image::named("greenPoint@2x.png"));
    greenPoint->setFrame(Rect(35, 5, 7.5, 7.5));
    greenPoint->hidden = true;
    addSubview(greenPoint);
}

STBaseCalendar::STBaseCalendar(Rect frame) : View(frame) {
    auto background = std::make_shared<ImageView>(Image::named("家庭作业日历背景"));
    background->setFrame(Rect(0, 0, 310, 350));
    addSubview(background);

    leftArrow = std::make_shared<Button>(Rect(10, 15, 40, 20));
    leftArrow->setImage(Image::named("leftArrow"));
    leftArrow->addAction([this](Control&) { prePressed(); }, TouchUpInside, this);
    addSubview(leftArrow);
    rightArrow = std::make_shared<Button>(Rect(260, 15, 40, 20));
    rightArrow->setImage(Image::named("rightArrow"));
    rightArrow->addAction([this](Control&) { nextPressed(); }, TouchUpInside, this);
    addSubview(rightArrow);

    dateLabel = std::make_shared<Label>(Rect(75, 5, 150, 40));
    dateLabel->backgroundColor = Color::clear();
    dateLabel->textColor = Color::black();
    dateLabel->font = Font::system(14);
    dateLabel->textAlignment = TextAlignment::Center;
    addSubview(dateLabel);

    // The list is replaced only when the notification carries a string list under "hwTime";
    // otherwise aaa stays as it was. A new list only shows at the next drawCalendar().
    hwTimeToken_ = NotificationCenter::defaultCenter().addObserver(
        "hwTime",
        [this](const Notification& n) {
            if (auto days = n.info<std::vector<std::string>>("hwTime")) aaa = *days;
        },
        this);

    // Buttons are made row by row, so cells_ index row × 7 + column matches cellAt(). Column 6
    // sits at x = 6 × (42.5 + 25/12) = 267.5. Row 2, column 3 gets tag 1023.
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            auto cell = std::make_shared<STCalendarCell>(
                Rect(c * (kCellWidth + kGap), kGridTop + r * (kCellHeight + kGap), kCellWidth, kCellHeight));
            cell->tag = 1000 + 10 * r + c;
            cell->setTitleColor(Color::black());
            cell->titleLabel()->textAlignment = TextAlignment::Center;
            // The buttons and their recognisers live inside this page, so
            // their actions may refer to it directly.
            STCalendarCell* raw = cell.get();
            cell->addAction([this, raw](Control&) { cellPressed(*raw); }, TouchUpInside, this);
            auto press = std::make_shared<LongPressGestureRecognizer>();
            press->addAction([this, raw](GestureRecognizer&) { cellLongPressed(*raw); }, this);
            cell->addGestureRecognizer(press);
            cells_.push_back(cell);
            addSubview(cell);
        }
    }
}

// The observer's closure captures this, so it must be removed before the page goes, or a later
// post would write into a destroyed page.
STBaseCalendar::~STBaseCalendar() {
    NotificationCenter::defaultCenter().removeObserver(hwTimeToken_);
}

// For example, (2, 3) gives index 17.
std::shared_ptr<STCalendarCell> STBaseCalendar::cellAt(int row, int column) const {
    if (row < 0 || row > 5 || column < 0 || column > 6) return nullptr;
    return cells_[static_cast<std::size_t>(row * 7 + column)];
}

// Hidden buttons are skipped because drawCalendar() hides a button without clearing its title.
std::shared_ptr<STCalendarCell> STBaseCalendar::cellForDay(int day) const {
    const std::string title = std::to_string(day);
    for (auto& cell : cells_)
        if (!cell->hidden && cell->titleForState(StateNormal) == title) return cell;
    return nullptr;
}

// The weekday of the 1st is found by building midnight on day 1 and reading its weekday.
// drawCalendar() treats it as 1-based with Sunday as 1, so a weekday of 4 puts the 1st in column
// 3.
void STBaseCalendar::setDate(double date) {
    currentDate = date;
    dateLabel->text = formatDate(date, "yyyy-MM");
    DateComponents c = dateComponents(date);
    year = c.year;
    month = c.month;
    DateComponents first{c.year, c.month, 1, 0, 0, 0};
    int weekday = dateComponents(dateFromComponents(first)).weekday;
    drawCalendar(daysInMonth(year, month), weekday);
}

// Every button is reset first, so a redraw leaves no old title, background or mark showing. With
// 30 days starting on weekday 4, row 0 shows days 1–4 in columns 3–6. Rows 1–3 reach day 25, and
// row 4 shows days 26–30 in columns 0–4; the rest stay hidden.
void STBaseCalendar::drawCalendar(int days, int startWeekDay) {
    int d = 1;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            auto cell = cellAt(r, c);
            cell->hidden = true;
            cell->setBackgroundImage(nullptr);
            cell->hideRedPoint();
            cell->hideGreenPoint();
            if ((r > 0 || c >= startWeekDay - 1) && d <= days) {
                cell->setTitle(std::to_string(d));
                cell->hidden = false;
                if (CheckIsToday(d)) cell->setBackgroundImage(Image::named("today_select"));
                if (CheckIsHomeworkDay(d)) {
                    cell->showRedPoint();
                    cell->hideGreenPoint();
                }
                ++d;
            }
        }
    }
}

// Reads the clock on every call, so a page drawn before midnight keeps its old "today" until it is
// redrawn.
bool STBaseCalendar::CheckIsToday(int day) const {
    DateComponents now = dateComponents(platform::clock().now());
    return now.year == year && now.month == month && now.day == day;
}

bool STBaseCalendar::CheckIsHomeworkDay(int day) const {
    if (aaa.empty()) return false;
    char text[16];
    // The match is exact text, zero-padded: month 3, day 7 ends in "-03-07", so unpadded dates in
    // aaa never match.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    for (const auto& a : aaa)
        if (a == text) return true;
    return false;
}

void STBaseCalendar::prePressed() {
    if (auto d = delegate.lock()) d->prePressed(year, month);
}

void STBaseCalendar::nextPressed() {
    if (auto d = delegate.lock()) d->nextPressed(year, month);
}

// Only the previously selected button loses its highlight. The raw pointer stays valid because
// cells_ holds every button for the page's life. A button with no title parses as day 0.
void STBaseCalendar::cellPressed(STCalendarCell& cell) {
    if (m_selected && m_selected != &cell) m_selected->setHighlighted(false);
    m_selected = &cell;
    int day = std::atoi(cell.titleForState(StateNormal).value_or("0").c_str());
    if (auto d = delegate.lock()) d->cellPressed(cell, year, month, day);
}

void STBaseCalendar::cellLongPressed(STCalendarCell& cell) {
    int day = std::atoi(cell.titleForState(StateNormal).value_or("0").c_str());
    if (auto d = delegate.lock()) d->longCellPressed(cell, year, month, day);
}

/*
 * Shows a class timetable. Loading sets up a scroll view with the child header and sends one
 * schedule request for the class code. A good reply adds the term line and lays out the grid from
 * the parsed periods; an empty one shows a no-timetable label and stops scrolling; any other
 * refusal shows the server's message. The grid is drawn once, in the reply handler, so the cell
 * size and today's weekday must be set before the request goes out.
 */
#include "classlife/CourseTableViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"

using namespace platform;

std::shared_ptr<CourseTableViewController> CourseTableViewController::withRoute(
    const RouteContext& context, const route::param::CourseTableViewController& parameters) {
    auto screen = std::make_shared<CourseTableViewController>();
    screen->student = context.child;
    screen->classCode = parameters.classCode;
    screen->className = parameters.className;
    screen->schoolName = parameters.schoolName;
    screen->gradeName = parameters.gradeName;
    return screen;
}

void CourseTableViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    const double W = root->frame().width();
    // Read once on load. The grid compares it against 2 (Monday) to 6 (Friday), so a weekend day
    // highlights no column.
    week = dateComponents(platform::clock().now()).weekday;
    // Six columns (time plus five days) share the width less 10, and the five 2-point gaps make up
    // the rest. So 6 × cellWidth + 10 = W exactly: with W 320 a cell is 51.67 wide and the last
    // column ends at 5 × 53.67 + 51.67 = 320.
    cellWidth = (W - 10) / 6;
    cellHeight = 45;
    title = "课程表";
    root->backgroundColor = Color::rgb(245, 245, 247);
    scrollView = std::make_shared<ScrollView>(Rect(0, 0, W, root->frame().height()));
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    root->addSubview(scrollView);
    scrollView->addSubview(makeChildHeader(student));
    makeHUD("", root);
    requestWithClassCode(classCode);
}

void CourseTableViewController::requestWithClassCode(const std::string& code) {
    showProgress("努力获取数据...");
    ServerRequests::send(
        op::FINDSCHEDULE{.classCode = code, .parentCode = SignedInSession::shared()->parentCode()},
        guarded<CourseTableViewController>([](CourseTableViewController& me, const ResultOf<op::FINDSCHEDULE>& r) {
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            const double W = me.view()->frame().width();
            if (r.succeeded()) {
                me.hideProgress();
                me.year = r.model().year;
                me.term = r.model().term;
                me.termLabel = std::make_shared<Label>(Rect(0, 90, W, 40));
                me.termLabel->textAlignment = TextAlignment::Center;
                me.termLabel->font = Font::system(16);
                // The line joins grade, class, the year, "学年" and the term's name; term "1", for
                // example, ends it with "学年第一学期".
                me.termLabel->text = me.gradeName + me.className + me.year + "学年" + termName(me.term);
                me.scrollView->addSubview(me.termLabel);
                me.initUIWithCourseArray(parseCurriculum(r.model().curriculum));
            } else if (r.empty()) {
                me.hideProgress();
                auto empty = std::make_shared<Label>(Rect(0, 150, W, 30));
                empty->text = "本学期还没有课程表";
                empty->textAlignment = TextAlignment::Center;
                empty->font = Font::system(17);
                me.view()->addSubview(empty);
                // The label goes on the screen's view rather than the scroll view, and scrolling
                // is turned off so the empty page stays still.
                me.scrollView->scrollEnabled = false;
            } else {
                me.showMessage(r.message);
            }
        }));
}

void CourseTableViewController::initUIWithCourseArray(const std::vector<CoursePeriod>& periods) {
    const double W = view()->frame().width();
    // Period r sits at y 130 + (r + 1) × 47, below the header row at 130; the first period, for
    // example, starts at 177.
    const double stepX = cellWidth + 2, stepY = cellHeight + 2;
    const char* heads[] = {"时间", "一", "二", "三", "四", "五"};
    auto& cm = CustomMethod::sharedMethod();
    for (int c = 0; c < 6; ++c) {
        auto head = std::make_shared<Label>(Rect(c * stepX, 130, cellWidth, cellHeight));
        head->text = heads[c];
        head->backgroundColor = cm.colorWithHexString("#97d167");
        head->textColor = Color::whiteColor();
        head->textAlignment = TextAlignment::Center;
        head->numberOfLines = 0;
        scrollView->addSubview(head);
    }
    for (std::size_t r = 0; r < periods.size(); ++r) {
        const auto& p = periods[r];
        for (int c = 0; c < 6; ++c) {
            auto cell = std::make_shared<CourseLabel>(
                Rect(c * stepX, static_cast<double>(r + 1) * stepY + 130, cellWidth, cellHeight));
            // The tag is 10000 × (row + 1) + column; the second period's Tuesday cell (r 1, c 2),
            // for example, gets 20002.
            cell->tag = 10000 * static_cast<int>(r + 1) + c;
            cell->text = c == 0 ? p.startTime + " - " + p.endTime : p.lesson(static_cast<std::size_t>(c - 1));
            // Today's column, Monday (2) to Friday (6).
            if (week >= 2 && week <= 6 && c == week - 1) {
                cell->backgroundColor = cm.colorWithHexString("#97d16c");
                cell->textColor = Color::whiteColor();
            }
            scrollView->addSubview(cell);
        }
    }
    // The height covers the header and the rows at 47 each, plus the 130 above and 50 below; 8
    // periods, for example, give 9 × 47 + 180 = 603.
    scrollView->contentSize = Size(W, static_cast<double>(periods.size() + 1) * stepY + 130 + 50);
    // Keeps the HUD above the views added since it was made.
    view()->bringSubviewToFront(HUD.get());
}

/*
 * Shows a class timetable. viewDidLoad lays out the child header and a table, then requestData
 * fetches the schedule once for classCode. A good reply is parsed into courseArray and the table
 * reloads; an empty reply replaces the table with a notice. The table always has two rows more
 * than courseArray: the term line and the heading row, followed by one row per period.
 */
#include "classlife/KCourseTableViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Screen.h"

using namespace platform;

namespace {
// Tags the term label so a reused first-row cell doesn't get a second one.
constexpr int kTermTag = 4401;
}

void KCourseTableViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    const Rect vf = root->frame();
    title = "课程表";
    root->backgroundColor = Color::rgb(240, 240, 240);
    root->addSubview(makeChildHeader(student));
    // The height is the view's height minus 89, so the table runs from y 89 to the view's bottom.
    myTableView = std::make_shared<TableView>(Rect(0, 89, vf.width(), vf.height() - 81 - 8));
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->dataSource = self<KCourseTableViewController>();
    myTableView->delegate = self<KCourseTableViewController>();
    // Two identifiers: "Cell1" gives plain cells for the term line, and "Cell" gives course cells
    // for every other row.
    myTableView->registerClass<KCourseTableViewCell>("Cell");
    myTableView->registerClass<TableViewCell>("Cell1");
    root->addSubview(myTableView);
    makeHUD("", root);
    requestData();
}

void KCourseTableViewController::requestData() {
    showProgress("努力获取数据...");
    ServerRequests::send(
        op::FINDSCHEDULE{.classCode = classCode, .parentCode = SignedInSession::shared()->parentCode()},
        guarded<KCourseTableViewController>([](KCourseTableViewController& me, const ResultOf<op::FINDSCHEDULE>& r) {
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (r.succeeded()) {
                me.hideProgress();
                me.courseArray = parseCurriculum(r.model().curriculum);
                me.myTableView->reloadData();
            } else if (r.empty()) {
                me.hideProgress();
                auto empty = std::make_shared<Label>(Rect(0, 200, me.view()->frame().width(), 30));
                empty->text = "本学期还没有课程表";
                empty->textAlignment = TextAlignment::Center;
                empty->font = Font::system(16);
                me.view()->addSubview(empty);
                // After this only the notice shows; the table is no longer in the view.
                me.myTableView->removeFromSuperview();
            } else {
                me.showMessage(r.message);
            }
        }),
        "httpLogInFormat");
}

int KCourseTableViewController::numberOfRows(TableView&, int) {
    // The two fixed rows come first, so the term line and the heading appear even before any
    // periods arrive.
    return static_cast<int>(courseArray.size() + 2);
}

std::shared_ptr<TableViewCell> KCourseTableViewController::cellForRow(TableView& table, IndexPath ip) {
    const double W = view()->frame().width();
    if (ip.row == 0) {
        auto cell = table.dequeueReusableCell("Cell1", ip);
        cell->selectionStyle = CellSelectionStyle::None;
        // The term text is set only when the label is first added. A later change to className,
        // year or term doesn't reach a cell that already has it.
        if (!cell->viewWithTag(kTermTag)) {
            auto label = std::make_shared<Label>(Rect(0, 0, W, 44));
            label->tag = kTermTag;
            label->textAlignment = TextAlignment::Center;
            label->font = Font::system(16);
            // For example, year 5 and term 2 read as the class name followed by "5学年第2学期".
            label->text = className + std::to_string(year) + "学年第" + std::to_string(term) + "学期";
            cell->addSubview(label);
            auto line = std::make_shared<ImageView>(Rect(0, 43, W, 1));
            line->image = Image::named("line01");
            cell->addSubview(line);
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KCourseTableViewCell>(table.dequeueReusableCell("Cell", ip));
    // A dequeued cell that isn't a KCourseTableViewCell is returned null.
    if (!cell) return cell;
    cell->selectionStyle = CellSelectionStyle::None;
    auto& cm = CustomMethod::sharedMethod();
    if (ip.row == 1) {
        cell->timeLabel->text = "时间";
        cell->detailLabel->text = "内容";
        cell->timeLabel->textColor = cell->detailLabel->textColor = Color::whiteColor();
        cell->backgroundColor = cm.colorWithHexString("97d16c");
    } else {
        // Row 2 maps to courseArray[0] and so on. An index past the array shows a default, empty
        // period: just "-" as the time.
        const auto index = static_cast<std::size_t>(ip.row - 2);
        const CoursePeriod p = index < courseArray.size() ? courseArray[index] : CoursePeriod{};
        cell->timeLabel->text = p.startTime + "-" + p.endTime;
        // Only the first day's activity, lesson(0), is shown.
        cell->detailLabel->text = p.lesson(0);
        // A reused heading row takes the normal colours back.
        cell->timeLabel->textColor = Color::rgb(50, 50, 50);
        cell->detailLabel->textColor = cm.colorWithHexString("999999");
        cell->backgroundColor = Color::whiteColor();
    }
    return cell;
}

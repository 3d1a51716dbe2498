/*
 * Builds the leave records screen and its rows. viewDidLoad lays out the child header, the range
 * bar, the table and the date panel, and wires a PagedList whose fetch sends
 * FINDLEAVELISTBYSTUDENT for the confirmed range and the requested page. The table's data source
 * and delegate read rows from that list and hand scrolling on to it. The bar and the panel share
 * selectedTag, which says which end of the range a picked day goes to. A passing confirm copies
 * pickedStartDate and pickedEndDate into startDate and endDate before initData reloads page one.
 */
#include "classlife/LeaveRecordViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "classlife/LeaveContentController.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "platform/Screen.h"
#include "platform/ui/NavigationController.h"

using namespace platform;
using Reply = ServerReply;

// Lays the row out across the whole screen width: the icon at the left, the text from x 55 to 10
// points before the right edge, and the 60-point state label 15 points in from the right, both
// labels as tall as rowHeight.
LeaveRecordCell::LeaveRecordCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    const double w = Screen::bounds().width();
    avaterView = std::make_shared<ImageView>(Rect(15, 10, 30, 30));
    avaterView->backgroundColor = Color::clear();
    avaterView->image = Image::named("缴费_图标");
    addSubview(avaterView);
    contentLabel = std::make_shared<Label>(Rect(55, 0, w - 55 - 10, rowHeight()));
    contentLabel->font = Font::system(14);
    contentLabel->textColor = Color::rgb(143, 143, 143);
    contentLabel->backgroundColor = Color::clear();
    addSubview(contentLabel);
    statusLabel = std::make_shared<Label>(Rect(w - 15 - 60, 0, 60, rowHeight()));
    statusLabel->font = Font::system(14);
    statusLabel->textAlignment = TextAlignment::Right;
    statusLabel->backgroundColor = Color::clear();
    statusLabel->textColor = Color::rgb(143, 143, 143);
    addSubview(statusLabel);
}

void LeaveRecordCell::setLeave(const Leave& leave) {
    contentLabel->text = leave.startDate + "至" + leave.endDate + "请假";
    // Every state sets both the text and the colour, so a reused row keeps nothing.
    statusLabel->text = leaveStateText(leave.state);
    // "Y" is green, "N" red, and any other state grey.
    statusLabel->textColor = leave.state == "Y"   ? Color::rgb(71, 189, 84)
                             : leave.state == "N" ? Color::rgb(202, 36, 44)
                                                  : Color::rgb(143, 143, 143);
}

void LeaveRecordViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "请假纪录";
    if (type == 1) {
        auto all = BarButtonItem::withTitle("全部");
        all->setAction(self<LeaveRecordViewController>(), &LeaveRecordViewController::rightBarButtonItemAction);
        navigationItem().rightBarButtonItem = all;
    }
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    const Rect vf = root->frame();
    auto header = makeChildHeader(student);
    root->addSubview(header);

    // The picked days start as the confirmed range, so a confirm without a turned day reloads the
    // same range, and changing one end keeps the other.
    pickedStartDate = startDate;
    pickedEndDate = endDate;
    dateBar = std::make_shared<DateRangeBar>(Rect(0, header->frame().maxY() + 10, vf.width(), 40), startDate, endDate);
    // The bar's buttons carry tag 0 for the start day and 1 for the end day, as onPick reads it.
    // datePanel is created further down, which is in time because this runs only on a tap.
    dateBar->onSelect = guarded<LeaveRecordViewController>([](LeaveRecordViewController& me, Button& b) {
        me.selectedTag = b.tag;
        me.datePanel->show();
    });
    root->addSubview(dateBar);

    const double top = dateBar->frame().maxY();
    myTableView = std::make_shared<TableView>(Rect(0, top, vf.width(), vf.height() - top - 64));
    myTableView->dataSource = self<LeaveRecordViewController>();
    myTableView->delegate = self<LeaveRecordViewController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    // The table registers cells under "cellid", the identifier cellForRow dequeues with.
    myTableView->registerClass<LeaveRecordCell>("cellid");
    root->addSubview(myTableView);

    PagedListSettings settings;
    settings.pullToRefresh = false;
    settings.loadingText = "正在获取数据...";
    settings.emptyFirstPageClears = true;
    auto fetch = guarded<LeaveRecordViewController>(
        [](LeaveRecordViewController& me, const Json& page, std::function<void(PagedList<Leave>::Result)> done) {
            // The request uses startDate and endDate, not the picked days, so every page asks for
            // the last confirmed range. Without a student it sends stuCode empty.
            ServerRequests::send(op::FINDLEAVELISTBYSTUDENT{.stuCode = me.student ? me.student->stuCode : std::string(),
                                                            .startDate = me.startDate,
                                                            .endDate = me.endDate,
                                                            .pageNumber = ServerRequests::page(page)},
                                 [done](const ResultOf<op::FINDLEAVELISTBYSTUDENT>& r) {
                                     using Result = PagedList<Leave>::Result;
                                     // There are three outcomes: a network failure, a refusal
                                     // carrying returnMsg, or the page's leaves, where an absent
                                     // list counts as an empty page.
                                     if (r.networkFailure()) return done(Result::networkFailure());
                                     const auto& result = r.model();
                                     if (!r.succeeded()) return done(Result::refused(result->returnMsg));
                                     done(Result::good(result->leaves.value_or(std::vector<std::shared_ptr<Leave>>{})));
                                 });
        });
    list = std::make_shared<PagedList<Leave>>(settings, fetch);
    // makeHUD runs before attach so that HUD is already set when the list takes it.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);

    datePanel = std::make_shared<DatePanel>(vf.width(), vf.height(), Color::rgb(220, 220, 220));
    datePanel->onPick = guarded<LeaveRecordViewController>([](LeaveRecordViewController& me, const std::string& day) {
        // With no button tapped, selectedTag is -1 and a picked day changes nothing.
        if (me.selectedTag == 0) {
            me.pickedStartDate = day;
            me.dateBar->startDateBtn->setTitle(day);
        } else if (me.selectedTag == 1) {
            me.pickedEndDate = day;
            me.dateBar->endDateBtn->setTitle(day);
        }
    });
    datePanel->onConfirm = guarded<LeaveRecordViewController>([](LeaveRecordViewController& me) {
        me.datePanel->hide();
        // Only a range that passes compareFirstDate replaces startDate and endDate and reloads.
        // Otherwise the bar keeps showing the picked days while the rows stay those of the old
        // range.
        if (CustomMethod::sharedMethod().compareFirstDate(me.pickedStartDate, me.pickedEndDate)) {
            me.startDate = me.pickedStartDate;
            me.endDate = me.pickedEndDate;
            me.initData();
        } else
            me.showMessage("结束时间不能早于开始时间", 1.0);
    });
    // The panel is added last, so it lies above the bar and the table.
    root->addSubview(datePanel);
    initData();
}

void LeaveRecordViewController::initData() {
    list->loadFirstPage();
}

void LeaveRecordViewController::rightBarButtonItemAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// The list is created after dataSource is set, so a row count asked for before that is 0.
int LeaveRecordViewController::numberOfRows(TableView&, int) {
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> LeaveRecordViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<LeaveRecordCell>(table.dequeueReusableCell("cellid", ip));
    // A row for which list->at gives nothing, or a cell of another class, is returned unfilled.
    if (auto leave = list->at(static_cast<std::size_t>(ip.row)); leave && cell) cell->setLeave(*leave);
    return cell;
}

void LeaveRecordViewController::didSelectRow(TableView&, IndexPath ip) {
    // Opening the detail needs both the record and a navigation controller; the detail gets the
    // student and the record's leaveCode.
    auto leave = list->at(static_cast<std::size_t>(ip.row));
    auto nav = navigationController();
    if (!leave || !nav) return;
    auto detail = std::make_shared<LeaveContentController>();
    detail->student = student;
    detail->leaveCode = leave->leaveCode;
    pushNext(detail);
}

// Both scroll callbacks go to the list, which drives its load-more footer from them.
void LeaveRecordViewController::scrollViewDidScroll(ScrollView& sv) {
    if (list) list->scrollViewDidScroll(sv);
}

void LeaveRecordViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

/*
 * Shows one child's punches for one day. viewDidLoad builds the child header, a date strip and the
 * table, then initData sends one request whose reply fills dataList and reloads the table. Each
 * row turns one punch text into a sentence with the child's name. In type 0 a bar button pushes
 * the month calendar.
 */
#include "classlife/TimeCardViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "classlife/MyCalendarDemoViewController.h"
#include "classlife/TimeCardResult.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Screen.h"
#include "platform/ui/NavigationController.h"

using namespace platform;
using Reply = ServerReply;

// The icon sits at x 15 and the label starts at x 55, leaving 10 points on the right; the label
// spans the whole 50-point row.
TimeCardCell::TimeCardCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    avaterView = std::make_shared<ImageView>(Rect(15, 10, 30, 30));
    avaterView->backgroundColor = Color::clear();
    avaterView->image = Image::named("缴费_图标");
    addSubview(avaterView);
    contentLabel = std::make_shared<Label>(Rect(55, 0, Screen::bounds().width() - 55 - 10, rowHeight()));
    contentLabel->font = Font::system(14);
    contentLabel->textColor = Color::rgb(143, 143, 143);
    contentLabel->backgroundColor = Color::clear();
    addSubview(contentLabel);
}

void TimeCardViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "打卡考勤";
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    if (type == 0) {
        auto all = BarButtonItem::withTitle("全部");
        all->setAction(self<TimeCardViewController>(), &TimeCardViewController::allTimeCard);
        navigationItem().rightBarButtonItem = all;
    }
    const Rect vf = root->frame();
    root->addSubview(makeChildHeader(student));

    // The date strip is placed at y 91, below the child header. The table starts at its bottom
    // edge (131) and stops 64 points above the view's bottom.
    auto day = std::make_shared<Label>(Rect(0, 91, vf.width(), 40));
    day->backgroundColor = Color::whiteColor();
    day->text = date;
    day->textAlignment = TextAlignment::Center;
    day->textColor = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    day->font = Font::system(15);
    auto line = std::make_shared<ImageView>(Rect(0, 39, vf.width(), 1));
    line->image = Image::named("line01");
    day->addSubview(line);
    root->addSubview(day);

    const double top = day->frame().maxY();
    myTableView = std::make_shared<TableView>(Rect(0, top, vf.width(), vf.height() - top - 64));
    myTableView->dataSource = self<TimeCardViewController>();
    myTableView->delegate = self<TimeCardViewController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    myTableView->registerClass<TimeCardCell>("cellid");
    root->addSubview(myTableView);
    // makeHUD runs before initData, whose first step is showProgress.
    makeHUD("", root);
    initData();
}

void TimeCardViewController::initData() {
    showProgress("正在获取数据...");
    ServerRequests::send(
        op::FINDDAYMJK{.stuCode = student ? student->stuCode : std::string(), .date = date},
        guarded<TimeCardViewController>([](TimeCardViewController& me, const ResultOf<op::FINDDAYMJK>& r) {
            // On a network failure or an unsuccessful reply only a message is shown. dataList and
            // the table keep what they had, and hideProgress is not called on this path.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message);
            // A reply without a punch list (timeCards unset) shows as an empty table.
            me.dataList = r.model()->timeCards.value_or(std::vector<std::string>{});
            me.myTableView->reloadData();
            me.hideProgress(false);
        }));
}

void TimeCardViewController::allTimeCard() {
    auto nav = navigationController();
    if (!nav) return;
    auto calendar = std::make_shared<MyCalendarDemoViewController>();
    calendar->student = student;
    // The calendar is opened with type 1, the mode the header calls time-card mode.
    calendar->type = 1;
    pushNext(calendar);
}

int TimeCardViewController::numberOfRows(TableView&, int) {
    return static_cast<int>(dataList.size());
}

std::shared_ptr<TableViewCell> TimeCardViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<TimeCardCell>(table.dequeueReusableCell("cellid", ip));
    const auto i = static_cast<std::size_t>(ip.row);
    // A cell that is not a TimeCardCell, or a row beyond dataList, is returned unfilled. For the
    // punch "08:01" the row reads stuName + "在08:01进行打卡"; with no student the name part is empty.
    if (cell && i < dataList.size())
        cell->contentLabel->text = (student ? student->stuName : std::string()) + "在" + dataList[i] + "进行打卡";
    return cell;
}

std::shared_ptr<TimeCardViewController> TimeCardViewController::withRoute(
    const RouteContext& context, const route::param::TimeCardViewController& parameters) {
    // The child comes from the route context; date and type come from the route parameters.
    auto screen = std::make_shared<TimeCardViewController>();
    screen->student = context.child;
    screen->date = parameters.date;
    screen->type = parameters.type;
    return screen;
}

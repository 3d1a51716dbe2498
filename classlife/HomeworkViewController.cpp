/*
 * Builds the homework screen. HomeWorkCell lays out one item and sizes itself from its content
 * text. HomeworkViewController shows the child header, a date strip and a table, and fetches the
 * day's homework once from viewDidLoad. The reply fills dataList, which feeds numberOfRows,
 * cellForRow and heightForRow. An empty reply puts a notice on the table instead, and other
 * failures show the server's message. isDayOfCalendar picks the request operation, the table
 * height, whether "全部" is offered and whether the Home tab's timestamp is written.
 */
#include "classlife/HomeworkViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "classlife/MyCalendarDemoViewController.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"

using namespace platform;
using Reply = ServerReply;

HomeWorkCell::HomeWorkCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    const double w = Screen::bounds().width();
    // The fixed layout is a 50-point icon at the left and text from x 70. The separator at y 69 is
    // moved later by setIntroductionText.
    iconView = std::make_shared<ImageView>(Rect(10, 10, 50, 50));
    iconView->image = Image::named("家庭作业图");
    addSubview(iconView);
    nameLabel = std::make_shared<Label>(Rect(70, 10, w - 85, 20));
    nameLabel->font = Font::system(15);
    nameLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    nameLabel->backgroundColor = Color::clear();
    addSubview(nameLabel);
    introductionLabel = std::make_shared<Label>(Rect(70, 36, 260, 15));
    introductionLabel->font = Font::system(14);
    introductionLabel->textColor = Color::rgb(143, 143, 143);
    introductionLabel->backgroundColor = Color::clear();
    addSubview(introductionLabel);
    lineView = std::make_shared<ImageView>(Rect(0, 69, w, 1));
    lineView->image = Image::named("line01");
    addSubview(lineView);
}

// Uses the same font, wrap mode and width as introductionLabel (screen width minus 80), so
// heightForRow and setIntroductionText agree. For example, on a 375-wide screen the text wraps at
// 295.
double HomeWorkCell::heightForText(const std::string& text) {
    const double w = Screen::bounds().width();
    return measureText(text, Font::system(14), {w - 70 - 10, 10000}, LineBreakMode::WordWrap).height;
}

void HomeWorkCell::setIntroductionText(const std::string& text) {
    const double w = Screen::bounds().width();
    introductionLabel->text = text;
    // The large line count lets the label take whatever height the measurement gives.
    introductionLabel->numberOfLines = 1000;
    introductionLabel->lineBreakMode = LineBreakMode::WordWrap;
    const double h = heightForText(text);
    introductionLabel->setFrame(Rect(70, 36, w - 70 - 10, h));
    // The separator and the cell follow the content. Text from 36 to 36 + h leaves 14 before the
    // line at h + 50, and the cell ends at h + 51, the same as heightForRow.
    lineView->setFrame(Rect(0, h + 50, w, 1));
    const Rect f = frame();
    setFrame(Rect(f.x(), f.y(), f.width(), h + 51));
}

std::string HomeworkViewController::lastRefreshKey(const std::string& stuCode) {
    return "HomeWorkRefeshLastTime_" + stuCode;
}

void HomeworkViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "家庭作业";
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    // Only the plain homework screen offers the month calendar.
    if (!isDayOfCalendar()) {
        auto all = BarButtonItem::withTitle("全部");
        all->setAction(self<HomeworkViewController>(), &HomeworkViewController::allHomework);
        navigationItem().rightBarButtonItem = all;
    }
    const Rect vf = root->frame();
    root->addSubview(makeChildHeader(student));

    // The date strip spans y 91 to 146 with a hairline at its bottom, and the table starts right
    // under it at 146.
    timeLabel = std::make_shared<Label>(Rect(0, 91, vf.width(), 55));
    timeLabel->backgroundColor = Color::whiteColor();
    timeLabel->text = date;
    timeLabel->textAlignment = TextAlignment::Center;
    timeLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    timeLabel->font = Font::system(14);
    auto line = std::make_shared<ImageView>(Rect(0, 54, vf.width(), 1));
    line->image = Image::named("line01");
    timeLabel->addSubview(line);
    root->addSubview(timeLabel);

    // The calendar variant's table fills the rest of the view, while the plain one is 64 shorter.
    // For example, a 667-high view gives 521 against 457.
    const double h = isDayOfCalendar() ? vf.height() - 146 : vf.height() - 146 - 64;
    myTableView = std::make_shared<TableView>(Rect(0, 146, vf.width(), h));
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->dataSource = self<HomeworkViewController>();
    myTableView->delegate = self<HomeworkViewController>();
    myTableView->registerClass<HomeWorkCell>("cellid");
    root->addSubview(myTableView);

    // The overlay is set up first because the request below shows progress straight away.
    makeHUD("", root);
    requestWithSchoolCode();
}

void HomeworkViewController::requestWithSchoolCode() {
    showProgress("正在获取数据...");
    // A missing student, school or class sends empty codes; the request still goes out.
    const std::string school = student && student->school ? student->school->schCode : std::string();
    const std::string classCode = student && student->classes ? student->classes->classCode : std::string();
    const std::string stuCode = student ? student->stuCode : std::string();
    const bool ofADay = isDayOfCalendar();
    auto request =
        ofADay
            ? ServerRequests::request(op::HOMEWORKDAYO_OF_A_DAY{.schoolCode = school,
                                                                .classCode = classCode,
                                                                .date = date,
                                                                .parentCode = SignedInSession::shared()->parentCode()})
            : ServerRequests::request(op::HOMEWORKDAYO{.schoolCode = school,
                                                       .classCode = classCode,
                                                       .date = date,
                                                       .parentCode = SignedInSession::shared()->parentCode()});
    // The reply is decoded as HomeWorkInfo, and the callback reaches the screen only through me.
    ServerRequests::send(
        request,
        guarded<HomeworkViewController>(
            [ofADay, stuCode](HomeworkViewController& me, const ServerResult<std::shared_ptr<HomeWorkInfo>>& r) {
                // A network failure stops here: no timestamp is stored and the list stays as it
                // was.
                if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                const bool none = r.empty();
                // Seen: the Home tab's mark goes only once the day's answer was shown.
                if (!ofADay && (r.succeeded() || none)) {
                    // The key is per child, so each child's mark is tracked apart. The time is
                    // stored as text in "yyyy-MM-dd HH:mm:ss".
                    UserDefaults::standard().setString(lastRefreshKey(stuCode),
                                                       formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
                    UserDefaults::standard().synchronize();
                }
                if (r.succeeded()) {
                    // Replaces the whole list, so a reply with no items leaves an empty table.
                    me.dataList = r.model()->homeWorks;
                    me.myTableView->reloadData();
                    me.hideProgress(false);
                    return;
                }
                if (none) {
                    me.hideProgress(false);
                    // The notice goes inside the table, 80 down (120 for the calendar variant), so
                    // it scrolls with the table.
                    auto label = std::make_shared<Label>(Rect(0, ofADay ? 120 : 80, me.view()->frame().width(), 30));
                    label->text = kNoHomework;
                    label->textAlignment = TextAlignment::Center;
                    label->font = Font::system(17);
                    label->backgroundColor = Color::clear();
                    me.myTableView->addSubview(label);
                    return;
                }
                me.showMessage(r.message);
            }));
}

void HomeworkViewController::allHomework() {
    auto nav = navigationController();
    // Without a navigation controller the button does nothing.
    if (!nav) return;
    auto calendar = std::make_shared<MyCalendarDemoViewController>();
    calendar->student = student;
    calendar->type = 0;
    pushNext(calendar);
}

int HomeworkViewController::numberOfRows(TableView&, int) {
    return static_cast<int>(dataList.size());
}

std::shared_ptr<TableViewCell> HomeworkViewController::cellForRow(TableView& table, IndexPath ip) {
    // A dequeued cell that isn't a HomeWorkCell comes back null and is returned as is. Rows past
    // dataList or with a null item keep whatever text the reused cell had.
    auto cell = std::dynamic_pointer_cast<HomeWorkCell>(table.dequeueReusableCell("cellid", ip));
    const auto i = static_cast<std::size_t>(ip.row);
    if (cell && i < dataList.size() && dataList[i]) {
        cell->nameLabel->text = dataList[i]->homeWorkNmae;
        cell->setIntroductionText(dataList[i]->homeWorkContent);
    }
    return cell;
}

double HomeworkViewController::heightForRow(TableView&, IndexPath ip) {
    const auto i = static_cast<std::size_t>(ip.row);
    // Out-of-range or null rows get height 0. Others use the measurement from setIntroductionText
    // plus 51, so content 34 high gives an 85-point row.
    if (i >= dataList.size() || !dataList[i]) return 0;
    return HomeWorkCell::heightForText(dataList[i]->homeWorkContent) + 51;
}

std::shared_ptr<HomeworkViewController> HomeworkViewController::withRoute(
    const RouteContext& context, const route::param::HomeworkViewController& parameters) {
    // The route builds only the plain variant. The child comes from the opener's context and the
    // date may be empty.
    auto screen = std::make_shared<HomeworkViewController>();
    screen->student = context.child;
    screen->date = parameters.date;
    return screen;
}

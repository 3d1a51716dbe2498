/*
 * Lists one child's exam results and lets the parent filter them by subject. One controller is
 * data source and delegate for two tables: the exam list and a subject menu. Each callback tells
 * the two apart by pointer. Loading sends EXAMRESULES and, on success, fills myDataList (all
 * exams), dataList (the shown ones) and chooseList (subjects). Picking a menu row rebuilds
 * dataList from myDataList, and tapping an exam pushes TestScoresDetailViewController.
 */
#include "classlife/TestScoresViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "classlife/TestScoresDetailViewController.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

// Rows are 70 tall (heightForRow), and the separator image sits on the last point, at y = 69.
TestScoreTableViewCell::TestScoreTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    accessoryType = CellAccessory::DisclosureIndicator;
    const double W = Screen::bounds().width();
    auto& cm = CustomMethod::sharedMethod();
    imgView = std::make_shared<ImageView>(Rect(10, 10, 50, 50));
    imgView->image = Image::named("家庭作业_图标");
    addSubview(imgView);
    testTitleLabel = std::make_shared<Label>(Rect(70, 10, W - 85, 20));
    testTitleLabel->font = Font::system(15);
    testTitleLabel->textColor = cm.colorWithHexString("4C4C4C");
    testDetailLabel = std::make_shared<Label>(Rect(70, 43, 230, 16));
    testDetailLabel->font = Font::system(14);
    testDetailLabel->textColor = cm.colorWithHexString("8F8F8F");
    testScoreLabel = std::make_shared<Label>(Rect(W - 90, 42, 70, 16));
    testScoreLabel->font = Font::system(15);
    testScoreLabel->textColor = cm.colorWithHexString("86001A");
    testScoreLabel->textAlignment = TextAlignment::Center;
    for (auto& l : {testTitleLabel, testDetailLabel, testScoreLabel}) {
        l->backgroundColor = Color::clear();
        addSubview(l);
    }
    auto line = std::make_shared<ImageView>(Rect(0, 69, W, 1));
    line->image = Image::named("line01");
    addSubview(line);
}

void TestScoreTableViewCell::setExam(const Exam& exam) {
    // Shows the subject in brackets, then the exam name.
    testTitleLabel->text = "[" + exam.sbjName + "]" + exam.examName;
    // The day: the first ten characters (all of a shorter text), never half a character.
    testDetailLabel->text = platform::utf16Prefix(exam.examTime, 10);
    testScoreLabel->text = exam.result;
}

// The 100 × 40 cell fills one menu row, which chooseAction() makes 100 wide and heightForRow()
// makes 40 tall.
ChooseTableViewCell::ChooseTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    auto back = std::make_shared<ImageView>(Rect(0, 0, 100, 40));
    back->image = Image::named("lashentiao");
    addSubview(back);
    titleLabel = std::make_shared<Label>(Rect(0, 0, 100, 40));
    titleLabel->textAlignment = TextAlignment::Center;
    titleLabel->backgroundColor = Color::clear();
    addSubview(titleLabel);
}

// The child comes from the route context, and the student code from the route's parameters.
std::shared_ptr<TestScoresViewController> TestScoresViewController::withRoute(
    const RouteContext& context, const route::param::TestScoresViewController& parameters) {
    auto screen = std::make_shared<TestScoresViewController>();
    screen->student = context.child;
    screen->stuCode = parameters.stuCode;
    return screen;
}

void TestScoresViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("F0F0F0");
    title = "成绩册";
    auto filter = BarButtonItem::withTitle("筛选");
    filter->setAction(self<TestScoresViewController>(), &TestScoresViewController::chooseAction);
    navigationItem().rightBarButtonItem = filter;
    choose = false;
    // This fixed lastTime is what the first request sends.
    lastTime = "2000-12-23 09:05:29";
    root->addSubview(makeChildHeader(student));

    const Rect vf = root->frame();
    // The list starts below the child header at y = 91. Its height leaves out 96, 44 and
    // CustomMethod's current height.
    myTableView = std::make_shared<TableView>(
        Rect(0, 91, vf.width(), vf.height() - 96 - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->tag = 10000;
    myTableView->dataSource = self<TestScoresViewController>();
    myTableView->delegate = self<TestScoresViewController>();
    myTableView->registerClass<TestScoreTableViewCell>("Cell");
    root->addSubview(myTableView);
    // The menu has no frame and no superview until chooseAction() sizes it and adds it.
    chooseView = std::make_shared<TableView>(Rect());
    chooseView->dataSource = self<TestScoresViewController>();
    chooseView->delegate = self<TestScoresViewController>();
    chooseView->registerClass<ChooseTableViewCell>("Cell1");

    makeHUD("", root);
    requestWithStuCode(stuCode, lastTime);
}

void TestScoresViewController::requestWithStuCode(const std::string& code, const std::string& time) {
    showProgress("努力获取数据...");
    std::string schType = student && student->school ? student->school->schType : std::string();
    ServerRequests::send(
        op::EXAMRESULES{.parentCode = SignedInSession::shared()->parentCode(),
                        .stuCode = code,
                        .schType = schType,
                        .lastTime = time},
        guarded<TestScoresViewController>([](TestScoresViewController& me, const ResultOf<op::EXAMRESULES>& r) {
            // The list is reloaded before the result is examined; at this point dataList is still
            // the old list.
            me.myTableView->reloadData();
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            // The results count as seen (the Home tab's red mark) only once
            // the server has answered them: a failed load keeps the mark.
            if (r.succeeded() || r.empty()) {
                // The time is stored per child under a key ending in stuCode, as "yyyy-MM-dd
                // HH:mm:ss".
                UserDefaults::standard().setString("ExamResultRefeshLastTime_" + me.stuCode,
                                                   formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
                UserDefaults::standard().synchronize();
            }
            if (r.succeeded()) {
                me.myDataList = r.model();
                me.dataList = me.myDataList;
                me.chooseList = subjectsOf(me.myDataList);
                me.hideProgress();
                me.myTableView->reloadData();
            } else if (r.empty()) {
                me.hideProgress();
                me.navigationItem().rightBarButtonItem = nullptr;
                auto empty = std::make_shared<Label>(Rect(0, 200, me.view()->frame().width(), 30));
                empty->text = "暂无测验成绩";
                empty->font = Font::system(17);
                empty->textAlignment = TextAlignment::Center;
                me.view()->addSubview(empty);
                me.myTableView->scrollEnabled = false;
            } else {
                // Any other failure only shows the server's message; the lists keep what they had.
                me.showMessage(r.message);
            }
        }));
}

// The button toggles the menu. The menu is 40 pt per subject plus one row for "全部", so 3 subjects
// make it 160 tall at the top right.
void TestScoresViewController::chooseAction() {
    if (choose) return hideChooseView();
    const double w = view()->frame().width();
    chooseView->setFrame(Rect(w - 100, 0, 100, 40.0 * static_cast<double>(chooseList.size() + 1)));
    chooseView->reloadData();
    view()->addSubview(chooseView);
    choose = true;
}

void TestScoresViewController::hideChooseView() {
    chooseView->removeFromSuperview();
    choose = false;
}

int TestScoresViewController::numberOfRows(TableView& table, int) {
    if (&table == chooseView.get()) return static_cast<int>(chooseList.size() + 1);
    return static_cast<int>(dataList.size());
}

double TestScoresViewController::heightForRow(TableView& table, IndexPath) {
    return &table == chooseView.get() ? 40 : 70;
}

// Menu row 0 is "全部", and row k shows chooseList[k − 1]; a row past the list gets an empty title.
std::shared_ptr<TableViewCell> TestScoresViewController::cellForRow(TableView& table, IndexPath ip) {
    const auto row = static_cast<std::size_t>(ip.row);
    if (&table == chooseView.get()) {
        auto cell = std::dynamic_pointer_cast<ChooseTableViewCell>(table.dequeueReusableCell("Cell1", ip));
        if (cell) cell->titleLabel->text = row == 0 ? "全部" : row <= chooseList.size() ? chooseList[row - 1] : "";
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<TestScoreTableViewCell>(table.dequeueReusableCell("Cell", ip));
    if (cell && row < dataList.size()) cell->setExam(*dataList[row]);
    return cell;
}

void TestScoresViewController::didSelectRow(TableView& table, IndexPath ip) {
    const auto row = static_cast<std::size_t>(ip.row);
    // Row 0 restores every exam; row k keeps only the exams whose sbjName equals chooseList[k −
    // 1]. The menu then closes.
    if (&table == chooseView.get()) {
        dataList.clear();
        for (const auto& e : myDataList)
            if (row == 0 || (row <= chooseList.size() && e->sbjName == chooseList[row - 1])) dataList.push_back(e);
        myTableView->reloadData();
        hideChooseView();
        return;
    }
    // An exam tap also closes an open menu, so the menu never stays over the pushed screen.
    table.deselectRow(ip, true);
    if (choose) hideChooseView();
    auto nav = navigationController();
    // Without a navigation controller, or for a row no longer in dataList, the tap does nothing.
    if (!nav || row >= dataList.size()) return;
    // The detail screen gets the student and the whole exam, so it takes its exam code from exam,
    // not from examCode.
    auto detail = std::make_shared<TestScoresDetailViewController>();
    detail->student = student;
    detail->exam = dataList[row];
    pushNext(detail);
}

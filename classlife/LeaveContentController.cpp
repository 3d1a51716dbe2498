/*
 * Shows one leave request's details as a table. viewDidLoad builds the child header and a table
 * under it, then initData sends "FINDLEAVEDETAIL". The reply callback fills titleArray and
 * contentArray, which are parallel and in the same order, and reloads the table. numberOfRows and
 * cellForRow read those two arrays. Until a successful reply arrives, both arrays are empty and
 * the table has no rows.
 */
#include "classlife/LeaveContentController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/RootViewController.h"
#include "common/ServerRequests.h"
#include "platform/Screen.h"

using namespace platform;
using Reply = ServerReply;

LeaveContentCell::LeaveContentCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    // The title takes x 15–75 and the content runs from x 75 to 10 points short of the screen
    // edge. Both are as tall as the fixed 50-point row, so wrapped content must fit within that
    // height.
    titleLabel = std::make_shared<Label>(Rect(15, 0, 60, rowHeight()));
    titleLabel->font = Font::system(15);
    titleLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    titleLabel->backgroundColor = Color::clear();
    addSubview(titleLabel);
    contentLabel = std::make_shared<Label>(Rect(75, 0, Screen::bounds().width() - 75 - 10, rowHeight()));
    contentLabel->font = Font::system(14);
    contentLabel->textColor = Color::rgb(143, 143, 143);
    contentLabel->backgroundColor = Color::clear();
    contentLabel->numberOfLines = 0;
    addSubview(contentLabel);
}

void LeaveContentController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "请假纪录";
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    const Rect vf = root->frame();
    auto header = makeChildHeader(student);
    root->addSubview(header);
    const double top = header->frame().maxY() + 10;
    // The table starts 10 points below the header and its height is reduced by 64. For example,
    // with a 568-high view and a header ending at 120, the top is 130 and the height is 384.
    myTableView = std::make_shared<TableView>(Rect(0, top, vf.width(), vf.height() - header->frame().maxY() - 64));
    myTableView->dataSource = self<LeaveContentController>();
    myTableView->delegate = self<LeaveContentController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    myTableView->registerClass<LeaveContentCell>("cellid");
    root->addSubview(myTableView);
    // The HUD must exist before initData, because initData's first step shows progress in it.
    makeHUD("", root);
    initData();
}

void LeaveContentController::initData() {
    showProgress("正在获取数据...");
    ServerRequests::send(
        op::FINDLEAVEDETAIL{.leaveCode = leaveCode},
        guarded<LeaveContentController>([](LeaveContentController& me, const ResultOf<op::FINDLEAVEDETAIL>& r) {
            // Either failure returns before the arrays are filled, so the table stays without
            // rows.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message);
            me.result = r.model();
            // A successful reply without content still fills all five rows. Every row is then
            // empty except the time row, which reads just "至" because both dates are "".
            auto c = me.result->content ? me.result->content : std::make_shared<LeaveContent>();
            // These titles and the content values below must stay in the same order, since rows
            // pair them by index.
            me.titleArray = {"状   态", "时   间", "事   由", "批假人", "意   见"};
            me.contentArray = {leaveStateText(c->state), c->startDate + "至" + c->endDate, c->note, c->tchName,
                               c->message};
            me.myTableView->reloadData();
            me.hideProgress(false);
        }));
}

int LeaveContentController::numberOfRows(TableView&, int) {
    return static_cast<int>(titleArray.size());
}

std::shared_ptr<TableViewCell> LeaveContentController::cellForRow(TableView& table, IndexPath ip) {
    // The index check keeps a row beyond either array from reading out of range. That row comes
    // back with unchanged labels.
    auto cell = std::dynamic_pointer_cast<LeaveContentCell>(table.dequeueReusableCell("cellid", ip));
    const auto i = static_cast<std::size_t>(ip.row);
    if (cell && i < titleArray.size() && i < contentArray.size()) {
        cell->titleLabel->text = titleArray[i];
        cell->contentLabel->text = contentArray[i];
    }
    return cell;
}

// Student may be null when the context has no child; the header then shows empty.
std::shared_ptr<LeaveContentController> LeaveContentController::withRoute(
    const RouteContext& context, const route::param::LeaveContentController& parameters) {
    auto screen = std::make_shared<LeaveContentController>();
    screen->student = context.child;
    screen->leaveCode = parameters.leaveCode;
    return screen;
}

/*
 * Runs the school notice list. viewDidLoad builds a table with a pull-to-refresh header above its
 * content, shows the header loading and schedules the first load half a second later.
 * reloadTableViewDataSource sends GETNOTICES for the child's school and class with the fixed
 * start-of-time value, so every reply carries the whole list. A successful, non-empty reply
 * replaces dataList and stores the current time under the child's refresh key. Each reply path
 * ends in doneLoadingTableViewData, which clears _reloading, retracts the header and reloads the
 * table. The header reads back through refreshHeaderIsLoading and refreshHeaderLastUpdated.
 */
#include "home/NoticeViewController.h"

#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/HomeNotice.h"
#include "common/LogInResult.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "home/HomeOperations.h"
#include "home/SchoolSquareTableViewCell.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"

using namespace platform;

namespace {

// This value doubles as "never loaded". It is the fallback when no time is stored, it is always
// sent as lastTime, and while lastTime equals it the header gets no date.
constexpr const char* kNoRefresh = "1970-01-01 00:00:00";

// A missing child, school or class gives an empty code, so with no child the key is
// "HomeWorkRefeshLastTime__".
std::string schoolCodeOf(const Student* child) {
    return child && child->school ? child->school->schCode : std::string();
}
std::string classCodeOf(const Student* child) {
    return child && child->classes ? child->classes->classCode : std::string();
}

}  // namespace

std::string NoticeViewController::lastRefreshKey(const Student* child) {
    return "HomeWorkRefeshLastTime_" + schoolCodeOf(child) + "_" + classCodeOf(child);
}

void NoticeViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    dataList.clear();
    // lastTime must be set before refreshLastUpdatedDate below asks for it.
    lastTime = UserDefaults::standard().stringForKey(lastRefreshKey(student.get())).value_or(kNoRefresh);
    title = "通知";

    auto root = view();
    Rect vf = root->frame();
    double height = vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight();
    myTableView = make<TableView>(Rect(0, 0, vf.width(), height), TableViewStyle::Plain);
    myTableView->backgroundColor = Color::rgb(240, 240, 240);
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->dataSource = self<NoticeViewController>();
    myTableView->delegate = self<NoticeViewController>();
    myTableView->registerClass<SchoolSquareTableViewCell>("Cell");
    root->addSubview(myTableView);

    // The header is a full table height tall and sits just above the content, out of sight until
    // the table is pulled down.
    refreshHeaderView = make<PullRefreshHeader>(Rect(0, -height, vf.width(), height));
    refreshHeaderView->delegate = self<NoticeViewController>();
    myTableView->addSubview(refreshHeaderView);
    refreshHeaderView->refreshLastUpdatedDate();

    // The list is empty: load at once, with the header showing that it loads.
    refreshHeaderView->showLoading(*myTableView);
    // Scrolling down 64 brings the loading header into view before any data has come.
    myTableView->setContentOffset(Point{0, -64}, true);
    firstLoad_ = callAfter(0.5, guarded(&NoticeViewController::reloadTableViewDataSource));

    makeHUD("", root);
    HUD->hidden = true;
}

void NoticeViewController::reloadTableViewDataSource() {
    _reloading = true;
    // This rereads the stored time, so the header shows whatever was last saved for this child's
    // key.
    lastTime = UserDefaults::standard().stringForKey(lastRefreshKey(student.get())).value_or(kNoRefresh);

    // "lastTime" is always the start of time: the whole list comes back.

    // The key is captured now: the reply is saved for the child it was asked for.
    std::string key = lastRefreshKey(student.get());
    ServerRequests::send(
        op::GETNOTICES{.schoolCode = schoolCodeOf(student.get()),
                       .parentCode = SignedInSession::shared()->parentCode(),
                       .lastTime = kNoRefresh,
                       .classCode = classCodeOf(student.get())},
        guarded<NoticeViewController>([key](NoticeViewController& me, const ResultOf<op::GETNOTICES>& reply) {
            // On a network failure the header retracts and a message shows; the list, lastTime and
            // the stored time stay as they were.
            if (reply.networkFailure()) {
                me.doneLoadingTableViewData();
                me.showMessage(kNetworkFailure);
                return;
            }
            const auto& result = reply.model();
            if (reply.succeeded()) {
                // A successful reply with no notices changes nothing: the old rows, the empty
                // label and the stored time all stay.
                if (result->notices && !result->notices->empty()) {
                    // The vector of shared pointers is copied, so the rows share their notices
                    // with the reply's model.
                    me.dataList = *result->notices;
                    if (me.emptyLabel) {
                        me.emptyLabel->removeFromSuperview();
                        me.emptyLabel = nullptr;
                    }
                    me.myTableView->reloadData();
                    // The stamp is the device clock when the reply arrives. It is written in the
                    // same pattern that refreshHeaderLastUpdated parses.
                    me.lastTime = formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss");
                    UserDefaults::standard().setString(key, me.lastTime);
                    UserDefaults::standard().synchronize();
                }
            } else {
                // A refusal shows the server's message. The empty label is added only when no rows
                // have ever been shown, and never twice.
                me.showMessage(result->returnMsg);
                if (me.dataList.empty() && !me.emptyLabel) {
                    auto root = me.view();
                    me.emptyLabel = make<Label>(Rect(0, 50, root->frame().width(), 30));
                    me.emptyLabel->textAlignment = TextAlignment::Center;
                    me.emptyLabel->font = Font::system(17);
                    me.emptyLabel->backgroundColor = Color::clear();
                    me.emptyLabel->text = kEmptyText;
                    root->addSubview(me.emptyLabel);
                    // The table keeps scrolling, so a pull can try again.
                }
            }
            me.doneLoadingTableViewData();
        }));
}

void NoticeViewController::doneLoadingTableViewData() {
    _reloading = false;
    refreshHeaderView->finishedLoading(*myTableView);
    myTableView->reloadData();
}

int NoticeViewController::numberOfRows(TableView&, int) {
    return static_cast<int>(dataList.size());
}

std::shared_ptr<TableViewCell> NoticeViewController::cellForRow(TableView& table, IndexPath ip) {
    // A dequeued cell of another class comes back as null. A row beyond dataList gets its cell
    // unfilled.
    auto cell = std::dynamic_pointer_cast<SchoolSquareTableViewCell>(table.dequeueReusableCell("Cell", ip));
    if (cell && ip.row >= 0 && static_cast<std::size_t>(ip.row) < dataList.size())
        cell->setNotice(dataList[static_cast<std::size_t>(ip.row)]);
    return cell;
}

double NoticeViewController::heightForRow(TableView&, IndexPath ip) {
    // Out-of-range rows and null entries get 54, the same amount rowHeightForNotice adds below the
    // card.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= dataList.size() || !dataList[ip.row]) return 54;
    return SchoolSquareTableViewCell::rowHeightForNotice(*dataList[static_cast<std::size_t>(ip.row)]);
}

void NoticeViewController::scrollViewDidScroll(ScrollView& sv) {
    if (refreshHeaderView) refreshHeaderView->scrollViewDidScroll(sv);
}

void NoticeViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (refreshHeaderView) refreshHeaderView->scrollViewDidEndDragging(sv);
}

void NoticeViewController::refreshHeaderDidTriggerRefresh(PullRefreshHeader&) {
    reloadTableViewDataSource();
}

std::optional<double> NoticeViewController::refreshHeaderLastUpdated(PullRefreshHeader&) {
    // The time of the last load that brought the list; a failed pull leaves it.
    if (lastTime == kNoRefresh) return std::nullopt;
    // A stored time that does not parse also gives no date.
    return parseDate(lastTime, "yyyy-MM-dd HH:mm:ss");
}

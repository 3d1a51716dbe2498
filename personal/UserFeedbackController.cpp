/*
 * Builds the feedback list screen and hands its rows to a PagedList. viewDidLoad adds the write
 * button, sizes a table to the space below the bars, and creates the list with a fetch step. That
 * step sends FINDFEEDBACKS for one page and turns the reply into a network failure, a refusal with
 * the server's message, or a page of models. From then on numberOfRows, cellForRow and
 * heightForRow read the list, and the scroll callbacks are passed on to it. The added-feedback
 * notification starts the list again from its first page.
 */
#include "personal/UserFeedbackController.h"

#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "personal/FeedbackViewController.h"
#include "personal/PersonalOperations.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

std::shared_ptr<UserFeedbackController> UserFeedbackController::withRoute(
    const RouteContext& context, const route::param::UserFeedbackController& parameters) {
    // The route context is not used; only userCode is carried over from the parameters.
    auto screen = std::make_shared<UserFeedbackController>();
    screen->userCode = parameters.userCode;
    return screen;
}

UserFeedbackController::~UserFeedbackController() {
    // The observer was registered with `this` as its key in viewDidLoad, so it is removed by the
    // same key.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void UserFeedbackController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // Registered before `list` exists; reloadMyTableView checks `list`, so a notification that
    // arrives first does nothing.
    NotificationCenter::defaultCenter().addObserver(
        FeedbackViewController::kAddedNotification,
        guarded<UserFeedbackController>(
            [](UserFeedbackController& me, const Notification&) { me.reloadMyTableView(); }),
        this);
    title = "用户反馈";
    auto root = view();
    root->backgroundColor = Color::white(240 / 255.0);

    auto write = std::make_shared<Button>(Rect(0, 0, 30, 30));
    write->setBackgroundImage(Image::named("feedback.png"));
    write->addTarget(self<UserFeedbackController>(), &UserFeedbackController::feedBack, ControlEvent::TouchUpInside);
    write->accessibilityLabel = "写反馈";
    navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(write);

    // The view is as high as the screen when it loads: the list takes what
    // the status and navigation bars leave, so its last row can be seen.
    const Rect vf = root->frame();
    // 44 is the navigation bar, added to the status bar height; with a status bar of 20 and a view
    // 667 high, the table is 667 - 64 = 603 high.
    const double bars = 44 + CustomMethod::sharedMethod().getCurrentHeight();
    myTableView = std::make_shared<TableView>(Rect(0, 0, vf.width(), vf.height() - bars));
    myTableView->backgroundColor = Color::clear();
    myTableView->separatorStyle = SeparatorStyle::None;
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    myTableView->dataSource = self<UserFeedbackController>();
    myTableView->delegate = self<UserFeedbackController>();
    // "cellid" is the identifier cellForRow dequeues with, so the two must stay equal.
    myTableView->registerClass<UserFeedBackCell>("cellid");
    root->addSubview(myTableView);

    PagedListSettings settings;
    settings.emptyText = kEmptyText;
    settings.emptyTextY = 50;
    auto fetch = guarded<UserFeedbackController>(
        [](UserFeedbackController& me, const Json& page, std::function<void(PagedList<UserFeedBack>::Result)> done) {
            // `page` is the list's page cursor, and ServerRequests::page turns it into the page
            // number sent. Each of the three outcomes below calls `done` exactly once.
            ServerRequests::send(op::FINDFEEDBACKS{.userCode = me.userCode,
                                                   .pageNumber = ServerRequests::page(page),
                                                   .parentCode = SignedInSession::shared()->parentCode()},
                                 [done](const ResultOf<op::FINDFEEDBACKS>& r) {
                                     using Result = PagedList<UserFeedBack>::Result;
                                     // A network failure is checked before success, so a lost
                                     // connection is not reported as a refusal.
                                     if (r.networkFailure()) return done(Result::networkFailure());
                                     if (!r.succeeded()) return done(Result::refused(r.message));
                                     done(Result::good(r.model()));
                                 });
        });
    list = std::make_shared<PagedList<UserFeedBack>>(settings, fetch);
    // The HUD is made before attach, because attach is handed `HUD`.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

void UserFeedbackController::feedBack() {
    pushNext(std::make_shared<FeedbackViewController>());
}

void UserFeedbackController::reloadMyTableView() {
    // `list` is null until viewDidLoad runs.
    if (list) list->beginFirstLoad();
}

int UserFeedbackController::numberOfRows(TableView&, int) {
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> UserFeedbackController::cellForRow(TableView& table, IndexPath ip) {
    // A cell of another class casts to null and is returned as it is.
    auto cell = std::dynamic_pointer_cast<UserFeedBackCell>(table.dequeueReusableCell("cellid", ip));
    if (!cell) return cell;
    cell->selectionStyle = CellSelectionStyle::None;
    // An index the list does not hold yields no item, and the cell is left as it was dequeued.
    if (auto item = list->at(static_cast<std::size_t>(ip.row))) cell->setFeedBack(item);
    return cell;
}

double UserFeedbackController::heightForRow(TableView&, IndexPath ip) {
    auto item = list ? list->at(static_cast<std::size_t>(ip.row)) : nullptr;
    // The height comes from the model. For a title 34 high and no reply, the bubble is 34 + 24 + 0
    // + 15 = 73 and the row is 88. A row the list lacks gets 0.
    return item ? item->rowHeight() : 0;
}

void UserFeedbackController::scrollViewDidScroll(ScrollView& sv) {
    // Passed on so the list can see a pull past the top and a scroll near the end.
    if (list) list->scrollViewDidScroll(sv);
}

void UserFeedbackController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    // The end of a drag is when the list decides whether a pull was far enough to refresh.
    if (list) list->scrollViewDidEndDragging(sv);
}

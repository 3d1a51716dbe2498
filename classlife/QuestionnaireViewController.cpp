/*
 * Lists the class's questionnaires in a table fed by a PagedList. viewDidLoad builds the table and
 * gives the list a fetch closure that asks FINDQUESTIONNAIRES for one page, using the session's
 * school, class and parent codes. The table callbacks read each row back from the list by index.
 * The scroll callbacks are passed on so the list can load further pages. Selecting a row pushes
 * the detail screen with that row's record and this screen as the return target.
 */
#include "classlife/QuestionnaireViewController.h"

#include "classlife/ClassLifeOperations.h"
#include "classlife/QuestionnaireDetailController.h"
#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

// Sizes come from the screen width, not the cell's frame: the name line sits at y 8 and the
// description runs from y 30 to 60, inside the 65-point row.
QuestionnaireCell::QuestionnaireCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    backgroundColor = Color::whiteColor();
    const double w = Screen::bounds().width();
    titleLabel = std::make_shared<Label>(Rect(15, 8, w - 30, 20));
    titleLabel->backgroundColor = Color::clear();
    titleLabel->font = Font::boldSystem(15);
    titleLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    addSubview(titleLabel);
    introduceLabel = std::make_shared<Label>(Rect(15, 30, w - 30, 30));
    introduceLabel->backgroundColor = Color::clear();
    introduceLabel->font = Font::system(12);
    introduceLabel->textColor = Color::rgb(143, 143, 143);
    introduceLabel->numberOfLines = 0;
    addSubview(introduceLabel);
}

// The route context is ignored; each route gives a fresh screen.
std::shared_ptr<QuestionnaireViewController> QuestionnaireViewController::withRoute(const RouteContext&) {
    return std::make_shared<QuestionnaireViewController>();
}

void QuestionnaireViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "问卷调查";
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    const Rect vf = root->frame();
    myTableView = std::make_shared<TableView>(
        Rect(0, 0, vf.width(), vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    myTableView->backgroundColor = Color::clear();
    myTableView->dataSource = self<QuestionnaireViewController>();
    myTableView->delegate = self<QuestionnaireViewController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    // "cellid" must match the identifier that cellForRow dequeues.
    myTableView->registerClass<QuestionnaireCell>("cellid");
    root->addSubview(myTableView);

    PagedListSettings settings;
    settings.pullToRefresh = false;
    settings.loadingText = "努力加载数据...";
    settings.emptyText = "还没有问卷调查哦";
    settings.emptyTextY = 50;
    // Each reply calls done exactly once: with a network failure, with a refusal carrying the
    // server's returnMsg, or with the page's questionnaires. Every request reads the signed-in
    // session afresh.
    auto fetch = guarded<QuestionnaireViewController>(
        [](QuestionnaireViewController&, const Json& page, std::function<void(PagedList<Questionnaire>::Result)> done) {
            auto session = SignedInSession::shared();
            ServerRequests::send(
                op::FINDQUESTIONNAIRES{.schCode = session->schCode,
                                       .classCode = session->classCode,
                                       .answererCode = session->parentCode(),
                                       .answererType = "P",
                                       .pageNumber = ServerRequests::page(page)},
                [done](const ResultOf<op::FINDQUESTIONNAIRES>& r) {
                    using Result = PagedList<Questionnaire>::Result;
                    if (r.networkFailure()) return done(Result::networkFailure());
                    const auto& result = r.model();
                    if (!r.succeeded()) return done(Result::refused(result->returnMsg));
                    // A reply without a list counts as an empty page.
                    done(Result::good(result->questionnaires.value_or(std::vector<std::shared_ptr<Questionnaire>>{})));
                });
        });
    list = std::make_shared<PagedList<Questionnaire>>(settings, fetch);
    // Saved for the child the list was asked for, and only after a good page.
    const std::string key = "QuestionnaireRefeshLastTime_" + SignedInSession::shared()->stuCode;
    // The loaded count is ignored; only the current time, formatted as yyyy-MM-dd HH:mm:ss, is
    // written and then flushed.
    list->onFirstPageLoaded = [key](std::size_t) {
        UserDefaults::standard().setString(key, formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
        UserDefaults::standard().synchronize();
    };
    // The HUD is made before attach, which is handed it.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->loadFirstPage();
}

// Zero rows until viewDidLoad has made the list.
int QuestionnaireViewController::numberOfRows(TableView&, int) {
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> QuestionnaireViewController::cellForRow(TableView& table, IndexPath ip) {
    // The cell is filled only when the row has a record and the dequeued cell is a
    // QuestionnaireCell.
    auto cell = std::dynamic_pointer_cast<QuestionnaireCell>(table.dequeueReusableCell("cellid", ip));
    if (auto q = list->at(static_cast<std::size_t>(ip.row)); q && cell) {
        cell->titleLabel->text = q->qtnName;
        cell->introduceLabel->text = q->qtnNote;
    }
    return cell;
}

void QuestionnaireViewController::didSelectRow(TableView&, IndexPath ip) {
    auto q = list->at(static_cast<std::size_t>(ip.row));
    auto nav = navigationController();
    // A row without a record, or a screen outside a navigation stack, does nothing.
    if (!q || !nav) return;
    auto detail = std::make_shared<QuestionnaireDetailController>();
    detail->questionaire = q;
    // Held weakly by the detail and passed on to the answering screen, whose back() pops here
    // after a successful submission.
    detail->listScreen = self<QuestionnaireViewController>();
    pushNext(detail);
}

// Scroll and drag events are forwarded to the list, which drives its load-more footer from them.
void QuestionnaireViewController::scrollViewDidScroll(ScrollView& sv) {
    if (list) list->scrollViewDidScroll(sv);
}

void QuestionnaireViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

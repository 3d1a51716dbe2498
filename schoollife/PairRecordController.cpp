/*
 * Lists the signed-in parent's pairing records a page at a time. viewDidLoad builds the table and
 * a paged list whose fetch sends FINDOWNLOVEASSISTS, then attaches the list to the table, the root
 * view and the HUD and starts the first load. The table callbacks read their rows from that list
 * and pass scroll events back to it so it can load further pages. back chooses where to return by
 * type.
 */
#include "schoollife/PairRecordController.h"

#include "common/CustomMethod.h"
#include "common/PageReply.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/SupportLoveDetailController.h"
#include "schoollife/SupportOfLoveController.h"
#include "schoollife/detail/ListTable.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;

void PairRecordController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "结对记录";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    myTableView = makeListTable(*root, self<PairRecordController>());
    myTableView->registerClass<SupportLoveCell>("cellid");

    PagedListSettings settings;
    settings.emptyText = "您还没有结对记录哦～";
    settings.refusedFirstPageDelay = 0.5;
    // The parent code is read again on every fetch and sent both as proposer and as parent, with
    // proposer type "P". The page number comes from the page JSON the list passes in.
    auto fetch = [](const Json& page, std::function<void(PagedList<LoveAssist>::Result)> done) {
        const std::string parentCode = SignedInSession::shared()->parentCode();
        ServerRequests::send(op::FINDOWNLOVEASSISTS{.proposerCode = parentCode,
                                                    .proposerType = "P",
                                                    .pageNumber = ServerRequests::page(page),
                                                    .parentCode = parentCode},
                             pageReply(done, &LoveAssistResult::loveAssists));
    };
    list = std::make_shared<PagedList<LoveAssist>>(settings, fetch);
    // The HUD is made before attach, which takes it.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

void PairRecordController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
        "mk_back.png", "", self<PairRecordController>(), &PairRecordController::back);
}

void PairRecordController::back() {
    auto nav = navigationController();
    if (!nav) return;
    if (type != 0) {
        nav->popViewController(true);
        return;
    }
    // The charity station this screen was reached from, wherever it lies.
    std::shared_ptr<ViewController> station;
    // The loop keeps the last match, which is the station nearest the top. With [Home, Station,
    // Detail, Pair] it pops to Station.
    for (auto& screen : nav->viewControllers())
        if (std::dynamic_pointer_cast<SupportOfLoveController>(screen)) station = screen;
    if (station)
        nav->popToViewController(station.get(), true);
    else
        nav->popViewController(true);
    // Posted after either pop, including when no station was found.
    NotificationCenter::defaultCenter().post("NotificationApplySuccess");
}

int PairRecordController::numberOfRows(TableView&, int) {
    // There are zero rows until viewDidLoad has made the list.
    return static_cast<int>(list ? list->count() : 0);
}

std::shared_ptr<TableViewCell> PairRecordController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<SupportLoveCell>(table.dequeueReusableCell("cellid", ip));
    if (auto love = list->at(static_cast<std::size_t>(ip.row)); love && cell) cell->setLove(*love, "cat.jpg");
    return cell;
}

void PairRecordController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto love = list->at(static_cast<std::size_t>(ip.row));
    auto nav = navigationController();
    // A row past the loaded items, or a screen that is not on a navigation stack, opens nothing.
    if (!love || !nav) return;
    auto detail = std::make_shared<SupportLoveDetailController>();
    detail->setLove(love);
    pushNext(detail);
}

void PairRecordController::scrollViewDidScroll(ScrollView& sv) {
    if (list) list->scrollViewDidScroll(sv);
}

void PairRecordController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

/*
 * Runs the charity list page. A PagedList fetches FINDLOVEASSISTS pages for the signed-in parent,
 * and the table shows a header row followed by one SupportLoveCell per record. Row 0 is always the
 * banner with the pairing counts, so each record's list index is its row minus one. Every
 * non-failed fetch reply replaces result, which the header reads for its counts. A
 * NotificationApplySuccess notification restarts the list from the first page; the destructor
 * removes that observer. Scroll callbacks go to the list, and tapping a record pushes its detail
 * page.
 */
#include "schoollife/SupportOfLoveController.h"

#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/ShownNumber.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/PairRecordController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/SupportLoveDetailController.h"
#include "schoollife/detail/ListTable.h"

using namespace platform;

// Fixed layout based on the screen width: a 60-point rounded photo on the left, three 20-point
// text lines from x 90, and a 60-wide pairing badge starting 75 points from the right edge.
SupportLoveCell::SupportLoveCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    backgroundColor = Color::whiteColor();
    const double w = Screen::bounds().width();
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("999999");
    headPortraitView = std::make_shared<ImageView>(Rect(15, 10, 60, 60));
    headPortraitView->cornerRadius = 5;
    headPortraitView->clipsToBounds = true;
    headPortraitView->contentMode = ContentMode::ScaleAspectFill;
    addSubview(headPortraitView);
    auto label = [&](Rect frame, Color colour) {
        auto l = std::make_shared<Label>(frame);
        l->font = Font::system(15);
        l->textColor = colour;
        l->backgroundColor = Color::clear();
        addSubview(l);
        return l;
    };
    nameLabel = label(Rect(90, 8, w - 130, 20), Color::rgb(76, 76, 73));
    yearLabel = label(Rect(90, 30, w - 110, 20), grey);
    nationalLabel = label(Rect(90, 52, w - 110, 20), grey);
    natureImgView = std::make_shared<ImageView>(Rect(w - 75, 15, 60, 32));
    addSubview(natureImgView);
}

// The caller chooses the placeholder image. The badge image name comes from pairingBadge for the
// record's pairing state.
void SupportLoveCell::setLove(const LoveAssist& love, const std::string& placeholder) {
    ImageCache::shared().setImage(
        headPortraitView, CustomMethod::sharedMethod().getUrlPathFromStr(love.assistImg).value_or(""), placeholder);
    nameLabel->text = "学生姓名：" + love.studentName;
    yearLabel->text = "出生年月：" + love.birthday;
    nationalLabel->text = "民       族：" + love.nation;
    natureImgView->image = Image::named(pairingBadge(love.pairingState));
}

// The route context is not read; every route gets a new, empty page.
std::shared_ptr<SupportOfLoveController> SupportOfLoveController::withRoute(const RouteContext&) {
    return std::make_shared<SupportOfLoveController>();
}

SupportOfLoveController::~SupportOfLoveController() {
    // Removes the observer that viewDidLoad registered with this page as its owner.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SupportOfLoveController::viewDidLoad() {
    RootViewController::viewDidLoad();
    NotificationCenter::defaultCenter().addObserver(
        "NotificationApplySuccess",
        guarded<SupportOfLoveController>(
            [](SupportOfLoveController& me, const Notification&) { me.reloadMyTableView(); }),
        this);
    title = "爱心加油站";
    auto records = BarButtonItem::withTitle("结对记录");
    records->setAction(self<SupportOfLoveController>(), &SupportOfLoveController::pairRecord);
    navigationItem().rightBarButtonItem = records;
    auto root = view();
    root->backgroundColor = Color::whiteColor();

    myTableView = makeListTable(*root, self<SupportOfLoveController>());
    // Record rows use "cellID", while the header uses the different identifier "cellid", so reuse
    // never mixes the two kinds of cell.
    myTableView->registerClass<SupportLoveCell>("cellID");

    PagedListSettings settings;
    settings.emptyText = "爱心加油站还没有任何内容哦～";
    settings.refusedFirstPageDelay = 0.5;
    auto fetch = guarded<SupportOfLoveController>(
        [](SupportOfLoveController& me, const Json& page, std::function<void(PagedList<LoveAssist>::Result)> done) {
            using Result = PagedList<LoveAssist>::Result;
            ServerRequests::send(op::FINDLOVEASSISTS{.pageNumber = ServerRequests::page(page),
                                                     .parentCode = SignedInSession::shared()->parentCode()},
                                 me.guarded<SupportOfLoveController>(
                                     [done](SupportOfLoveController& me, const ResultOf<op::FINDLOVEASSISTS>& r) {
                                         if (r.networkFailure()) return done(Result::networkFailure());
                                         // Each answered reply, refused ones included, replaces
                                         // result, so the header counts follow the latest page
                                         // reply. A network failure leaves the previous result in
                                         // place.
                                         me.result = r.model();
                                         if (!r.succeeded()) return done(Result::refused(r.message));
                                         done(Result::good(me.result->loveAssists));
                                     }));
        });
    list = std::make_shared<PagedList<LoveAssist>>(settings, fetch);
    // The HUD is made before attach, so the list gets it along with the table and root.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

void SupportOfLoveController::pairRecord() {
    auto records = std::make_shared<PairRecordController>();
    records->type = 0;
    pushNext(records);
}

void SupportOfLoveController::reloadMyTableView() {
    // Does nothing while the list does not exist yet.
    if (list) list->beginFirstLoad();
}

std::string SupportOfLoveController::countsText() const {
    // A reply without a count (every refused one), or with one no class can
    // have, shows 0 for it.
    const std::string y = shown::number(result ? result->countY.value_or("") : "", shown::kCount, "0");
    const std::string n = shown::number(result ? result->countN.value_or("") : "", shown::kCount, "0");
    return "已结对：" + y + "人    未结对：" + n + "人";
}

int SupportOfLoveController::numberOfRows(TableView&, int) {
    // One row more than the records, for the header. With no list, only the header row shows.
    return static_cast<int>(list ? list->count() : 0) + 1;
}

std::shared_ptr<TableViewCell> SupportOfLoveController::cellForRow(TableView& table, IndexPath ip) {
    if (ip.row == 0) {
        // The header views are built only when no reusable header cell exists. topImageView and
        // topLabel keep pointing at the views of the last header built.
        auto cell = table.dequeueReusableCell("cellid");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Default, "cellid");
            cell->selectionStyle = CellSelectionStyle::None;
            const double w = view()->frame().width();
            topImageView = std::make_shared<ImageView>(Rect(0, 0, w, 150));
            topImageView->clipsToBounds = true;
            topImageView->contentMode = ContentMode::ScaleAspectFill;
            topImageView->image = Image::named("爱的帮扶_02");
            topImageView->accessibilityLabel = "爱的帮扶";  // what the picture shows, for those who cannot see it
            cell->addSubview(topImageView);
            topLabel = std::make_shared<Label>(Rect(20, 5, w - 40, 30));
            topLabel->backgroundColor = Color::clear();
            topLabel->textColor = Color::rgb(76, 76, 73);
            topLabel->font = Font::system(15);
            cell->addSubview(topLabel);
        }
        // Until the first reply arrives, the counts line stays empty.
        if (topLabel) topLabel->text = result ? countsText() : "";
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<SupportLoveCell>(table.dequeueReusableCell("cellID", ip));
    // If the list has no record at this index, or the dequeued cell is not a SupportLoveCell, the
    // cell is returned without being filled.
    if (auto love = list->at(static_cast<std::size_t>(ip.row - 1)); love && cell) cell->setLove(*love, "moren3.png");
    return cell;
}

void SupportOfLoveController::didSelectRow(TableView& table, IndexPath ip) {
    // Tapping the header row does nothing.
    if (ip.row == 0) return;
    table.deselectRow(ip, true);
    auto love = list->at(static_cast<std::size_t>(ip.row - 1));
    auto nav = navigationController();
    // Without a record or a navigation controller nothing is pushed, but the row has already been
    // deselected.
    if (!love || !nav) return;
    auto detail = std::make_shared<SupportLoveDetailController>();
    detail->setLove(love);
    pushNext(detail);
}

void SupportOfLoveController::scrollViewDidScroll(ScrollView& sv) {
    // Forwarded so the list sees the scrolling; ignored before the list exists.
    if (list) list->scrollViewDidScroll(sv);
}

void SupportOfLoveController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

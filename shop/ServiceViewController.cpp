/*
 * Shows the education-service categories as a grid of three tiles a row under a banner row,
 * fetched once through PagedList with "FINDMCHNTCATEGORYLIST". Row 0 holds the banner pager, or a
 * default picture when the session has no banners. Each later row builds a new ServiceCell bound
 * to up to three categories. A tile tap reaches openCategory through the cell's onTap, and
 * openCategory pushes the merchant list. A banner of type "L" or "R" opens a web page.
 */
#include "shop/ServiceViewController.h"

#include <limits>

#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Screen.h"
#include "shop/MerchantViewController.h"
#include "shop/OrderListViewController.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

namespace {
double tileWidth() {
    // Three tiles share the screen width less four 8-point gaps; a 375-point screen gives (375 -
    // 32) / 3 ≈ 114.3.
    return (Screen::bounds().width() - 32) / 3;
}
}  // namespace

ServiceCell::ServiceCell() : TableViewCell(CellStyle::Default) {
    selectionStyle = CellSelectionStyle::None;
    backgroundColor = Color::clear();
    const double w = tileWidth();
    for (int p = 0; p < 3; ++p) {
        // Tile p starts at 8 + p(w + 8), so with w ≈ 114.3 the tiles sit at 8, 130.3 and 252.7.
        // The height w + 20 leaves room for the name under the icon.
        auto tile = std::make_shared<Button>(Rect(8 + p * (w + 8), 8, w, w + 20));
        tile->backgroundColor = Color::whiteColor();
        tile->tag = 100 + p;
        auto icon = std::make_shared<ImageView>(Rect(0, 0, w, w - 5));
        icon->contentMode = ContentMode::ScaleAspectFit;
        // bindServices finds the icon by tag 1 and the name by tag 2.
        icon->tag = 1;
        tile->addSubview(icon);
        auto name = label(Rect(0, w - 5, w, 20), 14, Color::rgb(76, 76, 73), TextAlignment::Center);
        name->tag = 2;
        tile->addSubview(name);
        contentView()->addSubview(tile);
        tiles.push_back(tile);
    }
}

double ServiceCell::rowHeight() {
    // The tile's height w + 20, plus 8 above it and 8 below it.
    return tileWidth() + 28;
}

void ServiceCell::bindServices(const std::vector<std::shared_ptr<Service>>& services, int indexRow) {
    for (std::size_t p = 0; p < tiles.size(); ++p) {
        auto& tile = tiles[p];
        auto icon = std::dynamic_pointer_cast<ImageView>(tile->viewWithTag(1));
        auto name = std::dynamic_pointer_cast<Label>(tile->viewWithTag(2));
        // Tiles past the given services stay blank and take no tap; with 7 categories the last row
        // shows one tile.
        if (p >= services.size()) continue;
        loadPicture(icon, services[p]->categoryImg, "moren.png");
        name->text = services[p]->categoryName;
        tile->accessibilityLabel = services[p]->categoryName;
        // The category's place in the whole list; row 2, tile 1 gives 7, the index openCategory
        // reads.
        const int index = indexRow * 3 + static_cast<int>(p);
        tile->addAction(
            [this, index](Control&) {
                if (onTap) onTap(index);
            },
            TouchUpInside);
    }
}

std::shared_ptr<ServiceViewController> ServiceViewController::withRoute(const RouteContext&) {
    return std::make_shared<ServiceViewController>();
}

void ServiceViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::rgb(245, 245, 247);
    title = "教育服务";
    auto orders = BarButtonItem::withTitle("我的订单");
    orders->setAction(self<ServiceViewController>(), &ServiceViewController::orderListAction);
    navigationItem().rightBarButtonItem = orders;
    banners = SignedInSession::shared()->all_Banners;

    const Rect vf = root->frame();
    myTableView = std::make_shared<TableView>(Rect(0, 0, vf.width(), vf.height() - 64));
    myTableView->backgroundColor = Color::clear();
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->allowsSelection = false;
    myTableView->dataSource = self<ServiceViewController>();
    myTableView->delegate = self<ServiceViewController>();
    root->addSubview(myTableView);

    PagedListSettings settings;
    settings.emptyText = "教育服务还没有任何内容哦～";
    settings.refusedFirstPageDelay = 0.5;
    settings.footerThreshold = std::numeric_limits<std::size_t>::max();
    auto fetch = [](const Json&, std::function<void(PagedList<Service>::Result)> done) {
        ServerRequests::send(op::FINDMCHNTCATEGORYLIST{.parentCode = parentCode()},
                             [done](const ResultOf<op::FINDMCHNTCATEGORYLIST>& r) {
                                 using Result = PagedList<Service>::Result;
                                 // A network failure and a server refusal go back as different
                                 // results, and the refusal carries the server's message.
                                 if (r.networkFailure()) return done(Result::networkFailure());
                                 if (!r.succeeded()) return done(Result::refused(r.message));
                                 done(Result::good(r.model()));
                             });
    };
    list = std::make_shared<PagedList<Service>>(settings, fetch);
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

void ServiceViewController::orderListAction() {
    pushNext(std::make_shared<OrderListViewController>());
}

void ServiceViewController::openCategory(int index) {
    auto service = list->at(static_cast<std::size_t>(index));
    // An index with no item behind it opens nothing.
    if (!service) return;
    auto merchants = std::make_shared<MerchantViewController>();
    merchants->service = service;
    pushNext(merchants);
}

int ServiceViewController::numberOfRows(TableView&, int) {
    const int n = static_cast<int>(list ? list->count() : 0);
    // The banner row plus one row for each three categories, rounded up: 4 categories give 1 + 2 =
    // 3 rows. With no categories even the banner row is left out.
    return n == 0 ? 0 : (n - 1) / 3 + 2;
}

double ServiceViewController::heightForRow(TableView&, IndexPath ip) {
    return ip.row == 0 ? 150 : ServiceCell::rowHeight();
}

std::shared_ptr<TableViewCell> ServiceViewController::cellForRow(TableView& table, IndexPath ip) {
    if (ip.row == 0) {
        auto cell = plainCell();
        cell->backgroundColor = Color::clear();
        if (!banners.empty()) {
            // The pager is made once and reused. Each time row 0 is built, it is added to that
            // row's new cell.
            if (!cycleScrollView) {
                cycleScrollView = std::make_shared<SCH_CycleScrollView>(Rect(0, 0, table.frame().width(), 150));
                cycleScrollView->backgroundColor = Color::clear();
                // The pager's delegate.
                cycleScrollView->setDelegate(std::weak_ptr<CVCycleScrollViewDelegate>(self<ServiceViewController>()));
                cycleScrollView->setDataource(
                    // (its data source too)
                    std::weak_ptr<CVCycleScrollViewDatasource>(self<ServiceViewController>()));
            }
            cell->contentView()->addSubview(cycleScrollView);
        } else {
            auto placeholder = std::make_shared<ImageView>(Rect(0, 0, table.frame().width(), 150));
            placeholder->image = Image::named("广告默认");
            cell->contentView()->addSubview(placeholder);
        }
        return cell;
    }
    // A new cell is made for every row, so each tile gets exactly one action from bindServices.
    auto cell = std::make_shared<ServiceCell>();
    std::vector<std::shared_ptr<Service>> row;
    for (int p = 0; p < 3; ++p)
        if (auto s = list->at(static_cast<std::size_t>(3 * (ip.row - 1) + p))) row.push_back(s);
    // The tap reaches openCategory through guarded, and the cell does not capture this.
    cell->onTap = guarded<ServiceViewController>([](ServiceViewController& me, int index) { me.openCategory(index); });
    cell->bindServices(row, ip.row - 1);
    return cell;
}

void ServiceViewController::scrollViewDidScroll(ScrollView& sv) {
    if (list) list->scrollViewDidScroll(sv);
}

void ServiceViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

std::shared_ptr<View> ServiceViewController::pageAtIndex(int index, SCH_CycleScrollView& pager) {
    auto page = std::make_shared<ImageView>(Rect(0, 0, pager.frame().width(), pager.frame().height()));
    // A page index outside the banners gets the default picture.
    if (index >= 0 && index < static_cast<int>(banners.size())) {
        loadPicture(page, banners[static_cast<std::size_t>(index)]->imgUrl, "广告默认");
        // The banner's title, for those who cannot see the picture.
        page->accessibilityLabel = banners[static_cast<std::size_t>(index)]->title;
    } else
        page->image = Image::named("广告默认");
    return page;
}

void ServiceViewController::didClickPage(SCH_CycleScrollView&, int index) {
    if (index < 0 || index >= static_cast<int>(banners.size())) return;
    const auto& banner = *banners[static_cast<std::size_t>(index)];
    // Only types "L" and "R" act on a tap; a banner of any other type does nothing.
    if (banner.bannerType == "L" || banner.bannerType == "R")
        openWebPage(*this, banner.bannerUrl, banner.content, banner.bannerType);
}

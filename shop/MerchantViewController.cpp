/*
 * Two paged lists share one layout and one cell type: merchants of the service's category and
 * commodities of one merchant. buildShopList puts a table, a PagedList and the HUD on the screen
 * and starts the first load; the fetch closure each screen passes sends that screen's page
 * request. Rows read their item from list->at, and a tap on an item opens its detail screen.
 */
#include "shop/MerchantViewController.h"

#include "common/PageReply.h"
#include "common/ServerRequests.h"
#include "platform/Screen.h"
#include "shop/CommodityDetailController.h"
#include "shop/MerchantDetailViewController.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

// Label widths come from the screen width, not the cell's frame, and leave room on the right for
// the name.
MerchantCell::MerchantCell(std::string reuseIdentifier)
    : TableViewCell(CellStyle::Default, std::move(reuseIdentifier)) {
    backgroundColor = Color::whiteColor();
    const double w = Screen::bounds().width();
    headPortraitView = std::make_shared<ImageView>(Rect(15, 10, 60, 60));
    headPortraitView->clipsToBounds = true;
    headPortraitView->contentMode = ContentMode::ScaleAspectFill;
    addSubview(headPortraitView);
    titleLabel = label(Rect(90, 8, w - 130, 20), 15, Color::rgb(76, 76, 73));
    addSubview(titleLabel);
    introduceLabel = label(Rect(90, 30, w - 110, 20), 13, hex("999999"));
    addSubview(introduceLabel);
    addressLabel = label(Rect(90, 52, w - 110, 20), 13, hex("999999"));
    addSubview(addressLabel);
}

// The brief colour is set every time because a reused cell may come from an earlier fill.
void MerchantCell::setMerchant(const Merchant& merchant) {
    titleLabel->text = merchant.mchntName;
    introduceLabel->text = merchant.mchntBrief;
    introduceLabel->textColor = hex("999999");
    addressLabel->text = merchant.mchntAddr;
    loadPicture(headPortraitView, merchant.mchntLogo, "moren3.png");
}

void MerchantCell::setCommodity(const Commodity& commodity) {
    headPortraitView->cornerRadius = 5;
    titleLabel->text = commodity.commName;
    introduceLabel->text = commodity.commPrice.shownYuan();
    introduceLabel->textColor = Color::red();
    addressLabel->text = commodity.commBrief;
    loadPicture(headPortraitView, commodity.commImg, "moren3.png");
}

namespace {

// The table, the paged list on it and the overlay, as both lists lay them out.
template <class T, class Screen>
void buildShopList(Screen& screen, PagedListSettings settings, typename PagedList<T>::Fetch fetch) {
    // The screen must supply myTableView, list, HUD, makeHUD and self. The HUD is made after the
    // table is added so it sits above it. The first load begins only after attach has given the
    // list its table, root view and HUD.
    auto root = screen.view();
    root->backgroundColor = Color::whiteColor();
    const Rect vf = root->frame();
    screen.myTableView = std::make_shared<TableView>(Rect(0, 0, vf.width(), vf.height() - 64));
    screen.myTableView->dataSource = screen.template self<Screen>();
    screen.myTableView->delegate = screen.template self<Screen>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    screen.myTableView->setTableFooterView(footer);
    screen.myTableView->registerCell("cellID", [] { return std::make_shared<MerchantCell>(); });
    root->addSubview(screen.myTableView);
    // This delay replaces whatever value the caller set in settings.
    settings.refusedFirstPageDelay = 0.5;
    screen.list = std::make_shared<PagedList<T>>(settings, std::move(fetch));
    screen.makeHUD("", root);
    screen.list->attach(screen.myTableView, root, screen.HUD);
    screen.list->beginFirstLoad();
}

}  // namespace

void MerchantViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "商户列表";
    PagedListSettings settings;
    settings.emptyText = "还没有商户哦～";
    const std::string category = service ? service->categoryCode : std::string();
    // The category is copied once at load, and a missing service sends an empty one. Each fetch
    // turns the list's page value into the request's page number, and pageReply(done) hands the
    // reply back to the list.
    buildShopList<Merchant>(*this, settings, [category](const Json& page, auto done) {
        ServerRequests::send(
            op::FINDMERCHANTLIST{
                .categoryCode = category, .pageNumber = ServerRequests::page(page), .parentCode = parentCode()},
            pageReply(done));
    });
}

std::shared_ptr<TableViewCell> MerchantViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<MerchantCell>(table.dequeueReusableCell("cellID", ip));
    // When the list has no item for the row or the cell is not a MerchantCell, the cell is
    // returned without being filled.
    if (auto m = list->at(static_cast<std::size_t>(ip.row)); m && cell) cell->setMerchant(*m);
    return cell;
}

// A row with no item does nothing. Otherwise the detail screen gets only the merchant code and
// fetches the rest itself.
void MerchantViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto merchant = list->at(static_cast<std::size_t>(ip.row));
    if (!merchant) return;
    auto detail = std::make_shared<MerchantDetailViewController>();
    detail->mchntCode = merchant->mchntCode;
    pushNext(detail);
}

void CommodityListController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "商品列表";
    PagedListSettings settings;
    settings.emptyText = "还没有商品哦～";
    const std::string code = merchant ? merchant->mchntCode : std::string();
    // The merchant code is copied once at load; without a merchant an empty code is sent.
    buildShopList<Commodity>(*this, settings, [code](const Json& page, auto done) {
        ServerRequests::send(
            op::FINDCOMMDITYLIST{
                .mchntCode = code, .pageNumber = ServerRequests::page(page), .parentCode = parentCode()},
            pageReply(done));
    });
}

std::shared_ptr<TableViewCell> CommodityListController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<MerchantCell>(table.dequeueReusableCell("cellID", ip));
    if (auto c = list->at(static_cast<std::size_t>(ip.row)); c && cell) cell->setCommodity(*c);
    return cell;
}

// A row with no item does nothing. Otherwise the list item becomes the detail screen's commodity,
// whose code its request sends.
void CommodityListController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto commodity = list->at(static_cast<std::size_t>(ip.row));
    if (!commodity) return;
    auto detail = std::make_shared<CommodityDetailController>();
    detail->commodity = commodity;
    pushNext(detail);
}

/*
 * Fetches one commodity's details and builds the screen only after a successful reply: section 0
 * holds the 180-point picture area and section 1 holds the rows that rowAt lays out from rowCount.
 * Until myCommodity is set, numberOfSections returns 0, so the table shows nothing. "立即购买" goes to
 * buyAction, which opens the specification sheet while specifications exist and none is picked.
 * The sheet's delegate calls go through takeOver, which copies its pick. pressBuyBtn schedules the
 * confirm-order push 0.5 s later in toOrder_, and toOrderViewController cancels that pending call
 * before it pushes.
 */
#include "shop/CommodityDetailController.h"

#include "common/ServerRequests.h"
#include "common/ShownNumber.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "shop/MerchantDetailViewController.h"
#include "shop/OrderViewController.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

void CommodityDetailController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "商品详情";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    makeHUD("", root);
    showProgress("正在加载数据...");
    // A missing commodity sends an empty commodity code.
    ServerRequests::send(op::FINDCOMMDITYDETAILS{.commdityCode = commodity ? commodity->commCode : std::string(),
                                                 .parentCode = parentCode()},
                         guarded<CommodityDetailController>(
                             [](CommodityDetailController& me, const ResultOf<op::FINDCOMMDITYDETAILS>& r) {
                                 // On either failure only the message is shown, so neither the
                                 // table nor the buy button is created, and buyAction, showMenu
                                 // and the sheet can never be reached.
                                 if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                                 if (!r.succeeded()) return me.showMessage(r.message);
                                 const auto& result = r.model();
                                 me.myCommodity = result.commodityDetail;
                                 me.mySpecifs = result.specifs;
                                 // One extra row makes room for "产品规格". rowAt maps rows by their
                                 // distance from rowCount, so this count and rowAt must change
                                 // together.
                                 me.rowCount = me.mySpecifs.empty() ? 6 : 7;
                                 me.hideProgress();
                                 auto root = me.view();
                                 // The table gets the height minus 44 and the button fills the
                                 // last 44 points below it. With h = 504, the table is 460 high
                                 // and the button spans y 460 to 504.
                                 const double w = root->frame().width(), h = Screen::bounds().height() - 64;
                                 me.myTableView = std::make_shared<TableView>(Rect(0, 0, w, h - 44));
                                 me.myTableView->separatorStyle = SeparatorStyle::None;
                                 me.myTableView->dataSource = me.self<CommodityDetailController>();
                                 me.myTableView->delegate = me.self<CommodityDetailController>();
                                 root->addSubview(me.myTableView);
                                 me.buyButton = std::make_shared<Button>(Rect(0, h - 44, w, 44));
                                 me.buyButton->setBackgroundImage(Image::named("button_bg2"));
                                 me.buyButton->setTitle("立即购买");
                                 me.buyButton->addTarget(me.self<CommodityDetailController>(),
                                                         &CommodityDetailController::buyAction, TouchUpInside);
                                 root->addSubview(me.buyButton);
                                 // The table and button were added after makeHUD, so the HUD has
                                 // to be raised again to stay on top of them.
                                 root->bringSubviewToFront(me.HUD.get());
                             }));
}

// Maps a section-1 row to its kind. With 7 rows: 0 Price, 1 Brief, 2 Spacer, 3 Specification
// (n-4), 4 Detail (n-3), 5 Spacer, 6 Merchant. With 6 rows and no specifications, row 2 skips the
// Specification test: 0 Price, 1 Brief, 2 Spacer, 3 Detail, 4 Spacer, 5 Merchant.
CommodityDetailController::Row CommodityDetailController::rowAt(int row) const {
    const int n = rowCount;
    if (row == 0) return Row::Price;
    if (row == 1) return Row::Brief;
    if (!mySpecifs.empty() && row == n - 4) return Row::Specification;
    if (row == n - 3) return Row::Detail;
    if (row == n - 1) return Row::Merchant;
    return Row::Spacer;
}

// Only the brief row is measured: 14-point text, char-wrapped to the table width minus the label's
// 15-point margins on each side, plus 30. On a 320-wide table, text that measures 40 high gives a
// 70-point row. cellForRow reuses this height for the label and the bottom line.
double CommodityDetailController::heightForRow(TableView& table, IndexPath ip) {
    if (ip.section == 0) return 180;
    switch (rowAt(ip.row)) {
        case Row::Brief:
            return measureText(myCommodity->commBrief, Font::system(14), Size(table.frame().width() - 30, 10000),
                               LineBreakMode::CharWrap)
                       .height +
                   30;
        case Row::Merchant:
            return 90;
        case Row::Spacer:
            return 15;
        default:
            return 50;
    }
}

// Section 0 gets no header; heightForHeader gives it 0.1. The name comes from the opener's
// commodity when one was set, otherwise from the fetched details.
std::shared_ptr<View> CommodityDetailController::viewForHeader(TableView& table, int section) {
    if (section == 0) return nullptr;
    auto header = std::make_shared<View>(Rect(0, 0, table.frame().width(), 60));
    header->backgroundColor = Color::whiteColor();
    auto name = label(Rect(15, 5, table.frame().width() - 30, 50), 15, Color::black());
    name->numberOfLines = 2;
    name->text = commodity ? commodity->commName : myCommodity->commName;
    header->addSubview(name);
    header->addSubview(line(Rect(15, 59, table.frame().width() - 30, 1)));
    return header;
}

// Each call builds a new plain cell rather than a dequeued one, so the subviews added below never
// pile up on an earlier row.
std::shared_ptr<TableViewCell> CommodityDetailController::cellForRow(TableView& table, IndexPath ip) {
    const double w = table.frame().width();
    auto cell = plainCell();
    const double h = heightForRow(table, ip);
    if (ip.section == 0) {
        if (!myCommodity->showImages.empty()) {
            // The carousel is created once and only moved into each new cell, so rebuilding the
            // picture cell keeps its pages and position.
            if (!cycleScrollView) {
                cycleScrollView = std::make_shared<SCH_CycleScrollView>(Rect(0, 0, w, 180));
                cycleScrollView->backgroundColor = Color::clear();
                cycleScrollView->setDataource(
                    // The pager's data source.
                    std::weak_ptr<CVCycleScrollViewDatasource>(self<CommodityDetailController>()));
            }
            cell->contentView()->addSubview(cycleScrollView);
        } else {
            auto picture = std::make_shared<ImageView>(Rect(0, 0, w, 180));
            picture->image = Image::named("ad.jpg");
            cell->contentView()->addSubview(picture);
        }
        return cell;
    }
    // Captures cell and w by reference; it adds to the cell itself, not its content view, and
    // marks the row with a disclosure arrow because both rows it builds react to a tap.
    auto iconRow = [&](const char* icon, const char* text) {
        auto image = std::make_shared<ImageView>(Rect(15, 15, 20, 20));
        image->image = Image::named(icon);
        cell->addSubview(image);
        auto l = label(Rect(50, 0, w - 65, 50), 15, Color::rgb(76, 76, 73));
        l->text = text;
        cell->addSubview(l);
        cell->accessoryType = CellAccessory::DisclosureIndicator;
    };
    switch (rowAt(ip.row)) {
        case Row::Price: {
            auto price = label(Rect(15, 0, 115, 50), 16, Color::red());
            price->text = myCommodity->commPrice.shownYuan();
            cell->addSubview(price);
            // The stock count appears only when there are no specifications.
            if (mySpecifs.empty()) {
                auto stock = label(Rect(130, 0, w - 130, 50), 13, Color::rgb(143, 143, 143));
                stock->text = "库存：" + shown::number(myCommodity->surplus, shown::kCount, "") + "件";
                cell->addSubview(stock);
            }
            break;
        }
        case Row::Brief: {
            auto brief = label(Rect(15, 0, w - 30, h), 14, hex("999999"));
            brief->numberOfLines = 0;
            brief->lineBreakMode = LineBreakMode::CharWrap;
            brief->text = myCommodity->commBrief;
            cell->addSubview(brief);
            break;
        }
        case Row::Specification:
            iconRow("n_sp.png", "产品规格");
            break;
        case Row::Detail:
            iconRow("n_eye.png", "产品详情");
            break;
        case Row::Merchant: {
            addMerchantHeader(*cell, w, myCommodity->mchntLogo, myCommodity->mchntName, myCommodity->mchntBrief);
            cell->accessoryType = CellAccessory::DisclosureIndicator;
            break;
        }
        case Row::Spacer:
            cell->backgroundColor = Color::rgb(245, 246, 247);
            break;
    }
    // Every section-1 row, spacers included, ends with a 1-point line at its measured height.
    cell->addSubview(line(Rect(0, h - 1, w, 1)));
    return cell;
}

// Only section 1 reacts, and only once details exist; the picture row and the Price, Brief and
// Spacer rows do nothing.
void CommodityDetailController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    if (ip.section != 1 || !myCommodity) return;
    switch (rowAt(ip.row)) {
        case Row::Specification:
            showMenu();
            break;
        case Row::Detail:
            openWebPage(*this, "", myCommodity->commIntroduce, "R");
            break;
        case Row::Merchant: {
            auto merchant = std::make_shared<MerchantDetailViewController>();
            merchant->mchntCode = myCommodity->mchntCode;
            pushNext(merchant);
            break;
        }
        default:
            break;
    }
}

// An index outside showImages, or a call before the details arrive, gets the "ad.jpg" placeholder
// instead of a loaded picture.
std::shared_ptr<View> CommodityDetailController::pageAtIndex(int index, SCH_CycleScrollView& pager) {
    auto page = std::make_shared<ImageView>(Rect(0, 0, pager.frame().width(), pager.frame().height()));
    if (myCommodity && index >= 0 && index < static_cast<int>(myCommodity->showImages.size())) {
        loadPicture(page, myCommodity->showImages[static_cast<std::size_t>(index)], "ad.jpg");
        // What the picture shows, for those who cannot see it.
        page->accessibilityLabel = myCommodity->commName + "的图片";
    } else
        page->image = Image::named("ad.jpg");
    return page;
}

// The sheet is closed and the buy button shown again, so a screen the user returns to does not
// keep the button hidden.
void CommodityDetailController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    if (specificationMenu) specificationMenu->close();
    if (buyButton) buyButton->hidden = false;
}

// The sheet is built once from the specifications and commodity of the first call, then shown
// again on later calls. Its view is sized to this screen's bounds.
void CommodityDetailController::showMenu() {
    if (!specificationMenu) {
        specificationMenu = SpecificationViewController::initWithSpecifs(mySpecifs, myCommodity);
        specificationMenu->delegate =
            // The sheet's delegate.
            std::weak_ptr<SpecificationViewControllerDelegate>(self<CommodityDetailController>());
        specificationMenu->view()->setFrame(view()->bounds());
    }
    specificationMenu->showInView(view());
    // The sheet covers the screen's own buy button while it shows.
    if (buyButton && specificationMenu->view()->superview()) buyButton->hidden = true;
}

// Nothing happens before the details arrive. With specifications but no pick yet, the sheet opens
// instead, and the order comes later through pressBuyBtn.
void CommodityDetailController::buyAction() {
    if (!myCommodity) return;
    if (!mySpecifs.empty() && !selectedSpecification) return showMenu();
    toOrderViewController();
}

// With specifications, the sheet's pick and count go to the order. Without them, the count is
// fixed at 1.
void CommodityDetailController::toOrderViewController() {
    // One confirm order: the sheet's hand-off still to come opens none now.
    toOrder_.cancel();
    auto order = std::make_shared<OrderViewController>();
    order->commodityDetail = myCommodity;
    order->merchantCode = myCommodity->mchntCode;
    if (!mySpecifs.empty()) {
        order->selectSpecification = selectedSpecification;
        order->goodsCount = selectedGoodsNum;
    } else {
        order->goodsCount = 1;
    }
    pushNext(order);
}

// The sheet is hidden and the button restored on every sheet exit. The pick and count are copied
// only when the sheet holds a specification, so closing without choosing keeps any earlier pick.
void CommodityDetailController::takeOver(SpecificationViewController& sheet) {
    sheet.hide();
    if (buyButton) buyButton->hidden = false;
    if (sheet.selectSpecification) {
        selectedSpecification = sheet.selectSpecification;
        selectedGoodsNum = sheet.goodsNum;
    }
}

void CommodityDetailController::pressColseBtn(SpecificationViewController& sheet) {
    takeOver(sheet);
}

// The push waits 0.5 s after the sheet is hidden. The handle is kept in toOrder_ so that
// toOrderViewController, when reached from buyAction first, cancels this pending push and the
// confirm-order screen opens once.
void CommodityDetailController::pressBuyBtn(SpecificationViewController& sheet) {
    takeOver(sheet);
    toOrder_ = callAfter(
        0.5, guarded<CommodityDetailController>([](CommodityDetailController& me) { me.toOrderViewController(); }));
}

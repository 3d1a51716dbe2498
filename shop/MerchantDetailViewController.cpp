/*
 * Shows one merchant fetched from the server as seven fixed table rows: header, spacer, address,
 * phone, introduction, spacer and a goods block. MerchantHotGoodsView draws that block as two
 * tiles per row and reports taps through its onGoods and onAll callbacks. The controller wires
 * those callbacks once to open a commodity's details or the merchant's full commodity list.
 * isDialable decides both whether the phone row shows an arrow and whether a tap opens a "tel:"
 * address.
 */
#include "shop/MerchantDetailViewController.h"

#include "common/ServerRequests.h"
#include "platform/Screen.h"
#include "shop/CommodityDetailController.h"
#include "shop/MerchantViewController.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

// The 40-point title strip is the same 40 that getHotGoodsViewHeightByGoodsArray adds and that the
// tiles start below. "查看全部商品" does nothing until onAll is set.
MerchantHotGoodsView::MerchantHotGoodsView(Rect frame) : View(frame) {
    const double w = frame.width();
    auto title = label(Rect(15, 0, (w - 30) / 2, 40), 15, Color::rgb(20, 20, 20));
    title->text = "最近热销";
    addSubview(title);
    auto all = std::make_shared<Button>(Rect(w - 110, 0, 100, 40));
    all->setTitle("查看全部商品");
    all->setTitleColor(Color::rgb(20, 20, 20));
    all->titleLabel()->font = Font::system(15);
    all->titleLabel()->textAlignment = TextAlignment::Right;
    all->addAction(
        [this](Control&) {
            if (onAll) onAll();
        },
        TouchUpInside);
    addSubview(all);
}

// Rows are count/2 rounded up, at 190 points each, plus the 40-point strip. Five goods give 3
// rows, 3 × 190 + 40 = 610; zero goods give 40.
double MerchantHotGoodsView::getHotGoodsViewHeightByGoodsArray(std::size_t count) {
    return 190.0 * static_cast<double>(count / 2 + count % 2) + 40;
}

// Earlier tiles are removed first because cellForRow calls this on every rebuild of the goods row.
// Two 140-wide tiles with a 20-point gap span 300, so the pair is centred: on a 320-wide view the
// tiles sit at x 10 and 170, and row r at y 40 + 190r.
void MerchantHotGoodsView::createGoodsViewByGoodsArray(const std::vector<std::shared_ptr<Commodity>>& goods) {
    for (auto& tile : tiles) tile->removeFromSuperview();
    tiles.clear();
    const double w = frame().width();
    for (std::size_t i = 0; i < goods.size(); ++i) {
        auto tile = std::make_shared<Button>(
            Rect((w - 300) / 2 + static_cast<double>(i % 2) * 160, 40 + static_cast<double>(i / 2) * 190, 140, 170));
        tile->tag = static_cast<int>(1000000000 + i);
        tile->backgroundColor = Color::clear();
        tile->accessibilityLabel = goods[i]->commName;
        auto picture = std::make_shared<ImageView>(Rect(0, 0, 140, 100));
        picture->clipsToBounds = true;
        picture->contentMode = ContentMode::ScaleAspectFill;
        loadPicture(picture, goods[i]->commImg, "moren3.png");
        tile->addSubview(picture);
        auto name = label(Rect(10, 100, 120, 40), 15, Color::rgb(76, 76, 73));
        name->numberOfLines = 2;
        name->text = goods[i]->commName;
        tile->addSubview(name);
        auto price = label(Rect(10, 140, 120, 30), 15, Color::red());
        price->text = goods[i]->commPrice.shownYuan();
        tile->addSubview(price);
        tile->addAction(
            [this, i](Control&) {
                // The tile reports only its index; the receiver checks it against its own list.
                if (onGoods) onGoods(i);
            },
            TouchUpInside);
        addSubview(tile);
        tiles.push_back(tile);
    }
}

// Scans once. ASCII digits count; "+" is allowed only as the first character; "-" or a blank is
// allowed only after a digit and never as the last character; anything else rejects. "+86 10-1234"
// passes with 9 digits. "-123", "12-" and "12" (2 digits) fail.
bool MerchantDetailViewController::isDialable(const std::string& text) {
    int digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '+' && i == 0) {
        } else if ((c == '-' || c == ' ') && digits > 0 && i + 1 < text.size()) {
        } else {
            return false;
        }
    }
    return digits >= 3 && digits <= 20;
}

// Same load pattern as the commodity screen: failure shows only a message and builds no table. The
// table fills the screen height minus 64.
void MerchantDetailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "商户详情";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    makeHUD("", root);
    showProgress("正在加载数据...");
    ServerRequests::send(op::FINDMERCHANTDETAILS{.mchntCode = mchntCode, .parentCode = parentCode()},
                         guarded<MerchantDetailViewController>(
                             [](MerchantDetailViewController& me, const ResultOf<op::FINDMERCHANTDETAILS>& r) {
                                 if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                                 if (!r.succeeded()) return me.showMessage(r.message);
                                 const auto& result = r.model();
                                 me.merchant = result.merchant;
                                 me.commodityList = result.commodities;
                                 me.hideProgress();
                                 auto root = me.view();
                                 me.myTableView = std::make_shared<TableView>(
                                     Rect(0, 0, root->frame().width(), Screen::bounds().height() - 64));
                                 me.myTableView->separatorStyle = SeparatorStyle::None;
                                 me.myTableView->dataSource = me.self<MerchantDetailViewController>();
                                 me.myTableView->delegate = me.self<MerchantDetailViewController>();
                                 root->addSubview(me.myTableView);
                                 root->bringSubviewToFront(me.HUD.get());
                             }));
}

// Row 0 is the header, rows 1 and 5 are grey spacers, rows 2 to 4 are the address, phone and
// introduction, and row 6 is sized by the goods count, 610 for five goods.
double MerchantDetailViewController::heightForRow(TableView&, IndexPath ip) {
    switch (ip.row) {
        case 0:
            return 85;
        case 1:
        case 5:
            return 15;
        case 6:
            return MerchantHotGoodsView::getHotGoodsViewHeightByGoodsArray(commodityList.size());
        default:
            return 50;
    }
}

std::shared_ptr<TableViewCell> MerchantDetailViewController::cellForRow(TableView& table, IndexPath ip) {
    const double w = table.frame().width();
    auto cell = plainCell();
    // Each row gets a half-point line along its bottom edge.
    auto rowLine = [&](double h) { cell->addSubview(line(Rect(0, h - 0.5, w, 0.5))); };
    auto iconRow = [&](const char* icon, const std::string& text) {
        auto image = std::make_shared<ImageView>(Rect(15, 15, 20, 20));
        image->contentMode = ContentMode::ScaleAspectFit;
        image->image = Image::named(icon);
        cell->addSubview(image);
        auto l = label(Rect(50, 0, w - 65, 50), 14, hex("4C4C49"));
        l->numberOfLines = 0;
        l->text = text;
        cell->addSubview(l);
    };
    switch (ip.row) {
        case 0: {
            addMerchantHeader(*cell, w, merchant->mchntLogo, merchant->mchntName, merchant->mchntBrief);
            break;
        }
        case 1:
        case 5:
            cell->backgroundColor = Color::rgb(245, 246, 247);
            break;
        case 2:
            iconRow("n_address.png", "地址：" + merchant->mchntAddr);
            break;
        case 3:
            iconRow("n_phone.png", "电话：" + merchant->contactPhone);
            // The arrow uses the same test as didSelectRow, so it appears exactly when a tap
            // dials.
            if (isDialable(merchant->contactPhone)) cell->accessoryType = CellAccessory::DisclosureIndicator;
            break;
        case 4:
            iconRow("n_about.png", "商户介绍");
            cell->accessoryType = CellAccessory::DisclosureIndicator;
            break;
        case 6: {
            const double h = heightForRow(table, ip);
            // The view and its callbacks are made once. Each rebuild only resizes it and redraws
            // its tiles from the current commodityList, and the callbacks look the list up when
            // tapped rather than holding a copy.
            if (!goodsListView) {
                goodsListView = std::make_shared<MerchantHotGoodsView>(Rect(0, 0, w, h));
                goodsListView->onGoods =
                    guarded<MerchantDetailViewController>([](MerchantDetailViewController& me, std::size_t i) {
                        if (i >= me.commodityList.size()) return;
                        auto detail = std::make_shared<CommodityDetailController>();
                        detail->commodity = me.commodityList[i];
                        me.pushNext(detail);
                    });
                goodsListView->onAll = guarded<MerchantDetailViewController>([](MerchantDetailViewController& me) {
                    auto all = std::make_shared<CommodityListController>();
                    all->merchant = me.merchant;
                    me.pushNext(all);
                });
            }
            goodsListView->setFrame(Rect(0, 0, w, h));
            goodsListView->createGoodsViewByGoodsArray(commodityList);
            cell->addSubview(goodsListView);
            break;
        }
        default:
            break;
    }
    rowLine(heightForRow(table, ip));
    return cell;
}

void MerchantDetailViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    if (!merchant) return;
    // Only text that passed isDialable (digits, a leading "+", inner "-" or blanks) is put after
    // "tel:".
    if (ip.row == 3 && isDialable(merchant->contactPhone)) {
        // The system offers the call; only a phone number goes into the address.
        Application::shared().openURL("tel:" + merchant->contactPhone);
    } else if (ip.row == 4) {
        openWebPage(*this, "", merchant->mchntIntroduce, "R");
    }
}

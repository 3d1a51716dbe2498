/*
 * Shows the signed-in parent's orders as a paged list, with each order drawn as a card in its own
 * table section. The fetch closure sends FINDPAYORDERLIST for the page the PagedList asks for and
 * hands it back a network failure, a refusal or the page's model. The list owns paging and empty
 * display, and the table's data source reads rows through list->at. Two notifications bring the
 * list up to date: kOrderStatus always reloads from the first page. PaymentsUnderway::kChanged
 * reloads only once a payment is paid in; before that it just redraws the rows, which read the
 * under-way state again.
 */
#include "shop/OrderListViewController.h"

#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/ShownNumber.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "shop/OrderDetailViewController.h"
#include "shop/PaymentNotices.h"
#include "shop/PaymentsUnderway.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

// Lays out a fixed 142-point card against the screen width w. With w = 375, the state label spans
// 275–365, and the bottom row puts the goods count at 110–210, "总计：" at 210–260 and the total at
// 260–360. Rules at y 35 and y 105 split the card into shop, goods line and totals.
MyOrderCell::MyOrderCell() : TableViewCell(CellStyle::Default) {
    backgroundColor = Color::whiteColor();
    const double w = Screen::bounds().width();
    auto tip = std::make_shared<ImageView>(Rect(10, 10, 17, 17));
    tip->image = Image::named("img_sectionhead");
    addSubview(tip);
    shopnamelab = label(Rect(35, 8, 150, 20), 13, Color::black());
    shopnamelab->font = Font::boldSystem(13);
    addSubview(shopnamelab);
    stationlab = label(Rect(w - 100, 8, 90, 20), 13, Color::black(), TextAlignment::Right);
    stationlab->font = Font::boldSystem(13);
    addSubview(stationlab);
    addSubview(line(Rect(9, 35, w - 18, 0.7)));
    goodsImageView = std::make_shared<ImageView>(Rect(10, 45, 50, 50));
    goodsImageView->contentMode = ContentMode::ScaleAspectFill;
    goodsImageView->clipsToBounds = true;
    addSubview(goodsImageView);
    goodsnameLabel = label(Rect(70, 43, w - 140, 35), 13, Color::black());
    goodsnameLabel->numberOfLines = 2;
    addSubview(goodsnameLabel);
    guigeLabel = label(Rect(70, 78, w - 140, 20), 12, hex("999999"));
    addSubview(guigeLabel);
    priceLabel = label(Rect(w - 75, 43, 60, 20), 12, Color::rgb(76, 76, 73), TextAlignment::Right);
    addSubview(priceLabel);
    countLabel = label(Rect(w - 75, 63, 60, 20), 12, hex("999999"), TextAlignment::Right);
    addSubview(countLabel);
    addSubview(line(Rect(9, 105, w - 18, 0.7)));
    goodsCountLabel = label(Rect(w - 265, 113, 100, 20), 13, Color::rgb(76, 76, 73), TextAlignment::Right);
    addSubview(goodsCountLabel);
    auto caption = label(Rect(w - 165, 113, 50, 20), 13, Color::rgb(76, 76, 73), TextAlignment::Right);
    caption->text = "总计：";
    addSubview(caption);
    totalAmountLabel = label(Rect(w - 115, 113, 100, 20), 13, Color::red(), TextAlignment::Right);
    addSubview(totalAmountLabel);
}

// Only states "C" and "P" get their own colours; every other state, including an empty one, is
// drawn in the blue rgb(0, 122, 255).
Color MyOrderCell::stateColor(const std::string& orderState) {
    if (orderState == "C") return Color::red();
    if (orderState == "P") return hex("97d16c");
    return Color::rgb(0, 122, 255);
}

// The order is kept even when null; a null order leaves every label as the constructor built it.
void MyOrderCell::setPayOrder(const std::shared_ptr<PayOrder>& order) {
    payOrder = order;
    if (!order) return;
    shopnamelab->text = order->mchntName;
    // Only state "N" orders consult PaymentsUnderway; for any other state the server's stateDepict
    // is shown even if a local payment entry exists. The colour always follows the server state,
    // not the local one.
    const auto state = order->orderState == "N" ? PaymentsUnderway::ofOrder(order->orderNum, order->orderCode)
                                                : PaymentsUnderway::State::None;
    stationlab->text = state == PaymentsUnderway::State::Paying     ? PaymentsUnderway::kPaying
                       : state == PaymentsUnderway::State::Awaiting ? PaymentNotices::kAwaiting
                                                                    : order->stateDepict;
    stationlab->textColor = stateColor(order->orderState);
    // An order with no lines is drawn from a default-built OrderComm, so the labels take its
    // default values instead of dereferencing an empty list.
    auto first = order->orderComms.empty() ? std::make_shared<OrderComm>() : order->orderComms.front();
    loadPicture(goodsImageView, first->commImg, "moren3.png");
    goodsnameLabel->text = first->commName;
    guigeLabel->text = first->normsStorage;
    priceLabel->text = first->unitPrice.shownYuan();
    countLabel->text = "x" + shown::number(first->buyCount, shown::kQuantity, "0");
    // goodsCount() counts across all of the order's lines, while the price and quantity labels
    // above show only the first line.
    goodsCountLabel->text = "共" + std::to_string(order->goodsCount()) + "件商品";
    totalAmountLabel->text = order->amount.shownYuan();
}

OrderListViewController::~OrderListViewController() {
    // Drops both observers that viewDidLoad registered with this as owner.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void OrderListViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "我的订单";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    NotificationCenter::defaultCenter().addObserver(
        kOrderStatus, guarded<OrderListViewController>([](OrderListViewController& me, const Notification&) {
            // Whatever the notification carries, the whole list is fetched again from the first
            // page.
            me.reloadMyTableView();
        }),
        this);
    // An order's payment under way, from any screen: its row says so; once
    // the server has taken it, the list is the server's again.
    NotificationCenter::defaultCenter().addObserver(
        PaymentsUnderway::kChanged,
        guarded<OrderListViewController>([](OrderListViewController& me, const Notification& n) {
            // Rows belong to orders only, so fee payments are ignored, as are changes that arrive
            // before the table exists.
            auto item = PaymentsUnderway::itemOf(n);
            if (!item || !item->isOrder || !me.myTableView) return;
            // A payment the server has taken changes server state, so the first page is fetched
            // again. Otherwise only the cells are rebuilt so their labels pick up Paying or
            // Awaiting.
            if (PaymentsUnderway::paidIn(n))
                me.reloadMyTableView();
            else
                me.myTableView->reloadData();
        }),
        this);
    const Rect vf = root->frame();
    // Grouped style with one row per section gives each card its own section. heightForHeader then
    // puts 15-point gaps between cards and almost none above the first.
    myTableView = std::make_shared<TableView>(Rect(0, 0, vf.width(), vf.height() - 64), TableViewStyle::Grouped);
    myTableView->backgroundColor = Color::rgb(245, 245, 247);
    myTableView->dataSource = self<OrderListViewController>();
    myTableView->delegate = self<OrderListViewController>();
    // A zero-size footer view ends the table after the last card.
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    root->addSubview(myTableView);
    PagedListSettings settings;
    settings.emptyText = "您还没有订单哦～";
    settings.refusedFirstPageDelay = 0.5;
    auto fetch = [](const Json& page, std::function<void(PagedList<PayOrder>::Result)> done) {
        // Without a parent in the session, memberCode is sent as an empty string rather than
        // failing.
        auto parent = SignedInSession::shared()->parent;
        ServerRequests::send(op::FINDPAYORDERLIST{.memberCode = parent ? parent->parentCode : std::string(),
                                                  .memberType = "P",
                                                  .pageNumber = ServerRequests::page(page),
                                                  .parentCode = parentCode()},
                             [done](const ResultOf<op::FINDPAYORDERLIST>& r) {
                                 using Result = PagedList<PayOrder>::Result;
                                 // A network failure is checked before success, so a failed call
                                 // is never reported as a refusal with an empty message.
                                 if (r.networkFailure()) return done(Result::networkFailure());
                                 if (!r.succeeded()) return done(Result::refused(r.message));
                                 done(Result::good(r.model()));
                             });
    };
    list = std::make_shared<PagedList<PayOrder>>(settings, fetch);
    // The HUD has to exist before attach, which takes it as the list's progress view.
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    // Pending payment notices are sent before the first page is requested; reloadMyTableView
    // repeats the same two steps.
    PaymentNotices::resendPending();
    list->beginFirstLoad();
}

void OrderListViewController::reloadMyTableView() {
    PaymentNotices::resendPending();
    list->beginFirstLoad();
}

std::shared_ptr<TableViewCell> OrderListViewController::cellForRow(TableView&, IndexPath ip) {
    // A new cell is made for every row, with no reuse.
    auto cell = std::make_shared<MyOrderCell>();
    // Each order is a section with a single row, so the section number is the index into the list.
    cell->setPayOrder(list->at(static_cast<std::size_t>(ip.section)));
    return cell;
}

void OrderListViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    // Only the order code goes to the detail screen, which presumably fetches everything else from
    // it.
    auto order = list->at(static_cast<std::size_t>(ip.section));
    if (!order) return;
    auto detail = std::make_shared<OrderDetailViewController>();
    detail->orderCode = order->orderCode;
    pushNext(detail);
}

void OrderListViewController::scrollViewDidScroll(ScrollView& sv) {
    // Paging and pull-to-refresh are left to the list; the null check covers scroll events that
    // arrive before viewDidLoad has built it.
    if (list) list->scrollViewDidScroll(sv);
}

void OrderListViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

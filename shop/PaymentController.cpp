/*
 * Lists one child's fee notices page by page and opens either the paid detail or the pay screen
 * for a row. The child comes from the route (stuCode) and the parent from the session when the
 * route is resolved. The fetch closure captures only the child code. It sends FINDPAYPROJECTS and,
 * after a successful first page, records the refresh time in UserDefaults. The rows overlay local
 * under-way state from PaymentsUnderway on the server's state. NotificationPayPost and a paid-in
 * change for this child both reload from the first page.
 */
#include "shop/PaymentController.h"

#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "shop/OrderViewController.h"
#include "shop/PaymentDetailController.h"
#include "shop/PaymentDetailViewController.h"
#include "shop/PaymentNotices.h"
#include "shop/PaymentsUnderway.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

// The layout fits a 70-point row, with the divider drawn at y 69 since the table's own separators
// are turned off.
PaymentCell::PaymentCell() : TableViewCell(CellStyle::Default, "cellid") {
    selectionStyle = CellSelectionStyle::None;
    backgroundColor = Color::whiteColor();
    const double w = Screen::bounds().width();
    auto icon = std::make_shared<ImageView>(Rect(10, 10, 50, 50));
    icon->image = Image::named("缴费_图标");
    addSubview(icon);
    nameLabel = label(Rect(70, 10, w - 85, 20), 15, hex("4c4c4c"));
    addSubview(nameLabel);
    contentLabel = label(Rect(70, 42, w - 170, 16), 14, Color::rgb(143, 143, 143));
    addSubview(contentLabel);
    // Wide enough for kPaidAwaiting.
    statusLabel = label(Rect(w - 125, 25, 110, 20), 13, Color::black(), TextAlignment::Right);
    addSubview(statusLabel);
    addSubview(line(Rect(0, 69, w, 1)));
}

Color PaymentCell::statusColor(const std::string& isagree, const std::string& orderState) {
    // The checks run in order: an empty isagree is red whatever the state. "N" is grey, "Y" is
    // grey for state "N" and green for state "P", and any other pair is black.
    if (isagree.empty()) return Color::red();
    if (isagree == "N") return hex("4c4c4c");
    if (isagree == "Y" && orderState == "N") return hex("4c4c4c");
    if (isagree == "Y" && orderState == "P") return hex("97d16c");
    return Color::black();
}

void PaymentCell::setPayment(const Payment& payment) {
    nameLabel->text = payment.prjName;
    contentLabel->text =
        "截止时间：" + CustomMethod::sharedMethod().getPayDateStrFromDateStr(payment.endTime).value_or("");
    statusLabel->text = payment.stateDepict;
    statusLabel->textColor = statusColor(payment.isagree, payment.orderState);
}

std::shared_ptr<PaymentController> PaymentController::withRoute(const RouteContext& context,
                                                                const route::param::PaymentController& parameters) {
    auto screen = std::make_shared<PaymentController>();
    screen->stuCode = parameters.stuCode;
    // The parent is read from the session when the route is resolved and later passed to the pay
    // screen.
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}

PaymentController::~PaymentController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void PaymentController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "缴费通知";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    NotificationCenter::defaultCenter().addObserver(
        OrderViewController::kPayPost,
        guarded<PaymentController>([](PaymentController& me, const Notification&) { me.reloadMyTableView(); }), this);
    // A fee's payment under way, from any screen: its row says so; once the
    // server has taken it, the list is the server's again.
    NotificationCenter::defaultCenter().addObserver(
        PaymentsUnderway::kChanged, guarded<PaymentController>([](PaymentController& me, const Notification& n) {
            auto item = PaymentsUnderway::itemOf(n);
            // Only fee items for this screen's child matter; orders and other children are
            // ignored.
            if (!item || item->isOrder || item->second != me.stuCode || !me.myTableView) return;
            if (PaymentsUnderway::paidIn(n))
                me.reloadMyTableView();
            else
                me.myTableView->reloadData();
        }),
        this);
    const Rect vf = root->frame();
    myTableView = std::make_shared<TableView>(Rect(0, 0, vf.width(), vf.height() - 64));
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->dataSource = self<PaymentController>();
    myTableView->delegate = self<PaymentController>();
    root->addSubview(myTableView);
    PagedListSettings settings;
    settings.emptyText = "暂无缴费通知";
    settings.emptyTextY = 50;
    settings.emptyFirstPageClears = true;
    // Copying the child code lets the fetch closure work without reaching back into the
    // controller.
    const std::string child = stuCode;
    auto fetch = [child](const Json& page, std::function<void(PagedList<Payment>::Result)> done) {
        const bool first = ServerRequests::isFirstPage(page);
        ServerRequests::send(
            op::FINDPAYPROJECTS{.stuCode = child, .pageNumber = ServerRequests::page(page), .parentCode = parentCode()},
            [done, child, first](const ResultOf<op::FINDPAYPROJECTS>& r) {
                using Result = PagedList<Payment>::Result;
                if (r.networkFailure()) return done(Result::networkFailure());
                if (!r.succeeded()) return done(Result::refused(r.message));
                // The refresh time is stored only after a successful first page, under a key made
                // per child, so a failure or a later page leaves it as it was.
                if (first)
                    UserDefaults::standard().setString("PayProjectRefeshLastTime_" + child,
                                                       formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
                done(Result::good(r.model()));
            });
    };
    list = std::make_shared<PagedList<Payment>>(settings, fetch);
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    PaymentNotices::resendPending();
    list->beginFirstLoad();
}

void PaymentController::reloadMyTableView() {
    PaymentNotices::resendPending();
    list->beginFirstLoad();
}

std::shared_ptr<TableViewCell> PaymentController::cellForRow(TableView&, IndexPath ip) {
    auto cell = std::make_shared<PaymentCell>();
    // Rows index the list directly; a missing entry leaves a blank cell.
    if (auto p = list->at(static_cast<std::size_t>(ip.row))) {
        cell->setPayment(*p);
        // Under way, or paid here and not yet confirmed by the server.
        const auto state = PaymentsUnderway::ofFee(p->prjCode, stuCode);
        // Local state overrides the label only while the server has not marked the fee "P", so a
        // confirmed payment always shows the server's text.
        if (p->orderState != "P" && state == PaymentsUnderway::State::Paying)
            cell->statusLabel->text = PaymentsUnderway::kPaying;
        if (p->orderState != "P" && state == PaymentsUnderway::State::Awaiting) cell->statusLabel->text = kPaidAwaiting;
    }
    return cell;
}

void PaymentController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto payment = list->at(static_cast<std::size_t>(ip.row));
    if (!payment) return;
    // Fees in state "P" open the read-only detail; every other state opens the pay screen, which
    // also gets the parent.
    if (payment->orderState == "P") {
        auto paid = std::make_shared<PaymentDetailController>();
        paid->stuCode = stuCode;
        paid->proCode = payment->prjCode;
        pushNext(paid);
        return;
    }
    auto pay = std::make_shared<PaymentDetailViewController>();
    pay->stuCode = stuCode;
    pay->proCode = payment->prjCode;
    pay->parent = parent;
    pushNext(pay);
}

void PaymentController::scrollViewDidScroll(ScrollView& sv) {
    // Paging is forwarded to the list; the null check covers scrolling before viewDidLoad.
    if (list) list->scrollViewDidScroll(sv);
}

void PaymentController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

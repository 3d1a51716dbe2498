/*
 * Shows one order loaded from the server and runs its cancel and pay actions. load() fetches the
 * order, rebuilds the table through initUI() and has PaymentNotices resend its paid notice.
 * showActions() redraws the action bar and reloads the table from the current payment state and
 * refusal; it runs after loads, notice answers, payment notifications and payment results. busy_
 * and setBusy keep the buttons inactive while a request is out. claim_ holds the order's
 * PaymentsUnderway claim from the pay tap until it moves into PaymentNotices::startPayment.
 */
#include "shop/OrderDetailViewController.h"

#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/ShownNumber.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "shop/MerchantDetailViewController.h"
#include "shop/OrderListViewController.h"
#include "shop/PaymentNotices.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

OrderDetailViewController::~OrderDetailViewController() {
    // Removes the payment observer added in viewDidLoad, so no notification reaches this screen
    // after it is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void OrderDetailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "订单详情";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    auto parent = SignedInSession::shared()->parent;
    memberCode = parent ? parent->parentCode : std::string();
    // The HUD is made before the first load(), which shows progress on it.
    makeHUD("", root);
    // A payment of this order, from any screen: shown here as it goes; once
    // the server has taken it, the order is the server's again.
    NotificationCenter::defaultCenter().addObserver(
        PaymentsUnderway::kChanged,
        guarded<OrderDetailViewController>([](OrderDetailViewController& me, const Notification& n) {
            // Notifications about other orders, or ones that come before the order has loaded, are
            // ignored. A paid one reloads the order from the server; any other only redraws the
            // state and the buttons.
            auto item = PaymentsUnderway::itemOf(n);
            if (!item || !me.payOrder || !item->isOrderOf(me.payOrder->orderNum, me.payOrder->orderCode)) return;
            if (PaymentsUnderway::paidIn(n))
                me.load();
            else
                me.showActions();
        }),
        this);
    PaymentNotices::resendPending();
    load();
}

void OrderDetailViewController::load() {
    showProgress("获取数据中...");
    ServerRequests::send(
        op::FINDORDERDETAILS{.orderCode = orderCode, .parentCode = parentCode()},
        guarded<OrderDetailViewController>([](OrderDetailViewController& me, const ResultOf<op::FINDORDERDETAILS>& r) {
            // On failure the screen keeps whatever it showed before, because nothing has been
            // cleared yet.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message, 0.5);
            const auto& result = r.model();
            // Loaded again: the order as the server has it now.
            if (me.myTableView) me.myTableView->removeFromSuperview();
            me.myTableView.reset();
            me.payOrder = result.payOrder;
            me.mchant = result.merchant;
            me.orderComms = result.orderComms;
            me.hideProgress();
            me.initUI();
            // Opening the order sends its paid notice again, refused or not.
            PaymentNotices::resendOrder(
                me.payOrder->orderNum, me.payOrder->orderCode,
                me.guarded<OrderDetailViewController>(
                    [](OrderDetailViewController& screen, const PaymentNotices::Answer&) { screen.showActions(); }));
        }));
}

void OrderDetailViewController::initUI() {
    auto root = view();
    const double w = root->frame().width(), h = Screen::bounds().height() - 64;
    myTableView = std::make_shared<TableView>(Rect(0, 0, w, h), TableViewStyle::Grouped);
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->backgroundColor = Color::rgb(245, 245, 247);
    myTableView->dataSource = self<OrderDetailViewController>();
    myTableView->delegate = self<OrderDetailViewController>();
    root->addSubview(myTableView);
    showActions();
}

void OrderDetailViewController::showActions() {
    // Payment notifications and notice answers can arrive before the first load has built the
    // table, and then there is nothing to redraw.
    if (!myTableView) return;
    refusal_ = PaymentNotices::refusalOfOrder(payOrder->orderNum, payOrder->orderCode);
    auto root = view();
    const double w = root->frame().width(), h = Screen::bounds().height() - 64;
    // An unpaid order leaves 44 points at the bottom for the bar. With h = 504 the table is 460
    // points tall and the bar sits at y 460.
    const double tableHeight = unpaid() ? h - 44 : h;
    // No cancel or payment while one is under way or its notice waits.
    if (actionBar_) actionBar_->removeFromSuperview();
    actionBar_.reset();
    payButton_.reset();
    cancelButton_.reset();
    // The table is resized on every call because the bar comes and goes as the state changes.
    Rect f = myTableView->frame();
    myTableView->setFrame(Rect(f.x(), f.y(), f.width(), tableHeight));
    auto button = [&](Rect frame, const char* text, void (OrderDetailViewController::*action)()) {
        auto b = std::make_shared<Button>(frame);
        b->setBackgroundImage(Image::named("button_bg"));
        b->setTitle(text);
        b->setTitleColor(Color::whiteColor());
        b->setTitleColor(Color::rgb(190, 190, 190), StateDisabled);  // while the order is paid
        b->addTarget(self<OrderDetailViewController>(), action, TouchUpInside);
        return b;
    };
    // Type "O" gets cancel and pay side by side with bw = (w - 80) / 2. For w = 320 that gives two
    // 120-point buttons at x 20 and x 180, with 20-point margins and a 40-point gap.
    if (unpaid() && payOrder->orderType == "O") {
        actionBar_ = std::make_shared<View>(Rect(0, tableHeight, w, 44));
        actionBar_->backgroundColor = Color::whiteColor();
        const double bw = (w - 80) * 0.5;
        cancelButton_ = button(Rect(20, 5, bw, 34), "取消订单", &OrderDetailViewController::cancelBtnAction);
        payButton_ = button(Rect(bw + 60, 5, bw, 34), "支付", &OrderDetailViewController::payBtnAction);
        actionBar_->addSubview(cancelButton_);
        actionBar_->addSubview(payButton_);
        root->addSubview(actionBar_);
    } else if (unpaid()) {
        cancelButton_ = button(Rect(0, tableHeight, w, 44), "取消订单", &OrderDetailViewController::cancelBtnAction);
        actionBar_ = cancelButton_;
        root->addSubview(actionBar_);
    }
    // New buttons start enabled, so the current busy_ is applied to them again.
    setBusy(busy_);
    // Keeps the HUD above the bar that was just added.
    root->bringSubviewToFront(HUD.get());
    myTableView->reloadData();
}

void OrderDetailViewController::setBusy(bool busy) {
    busy_ = busy;
    // Buttons that are not shown are null and are skipped.
    for (const auto& b : {payButton_, cancelButton_})
        if (b) b->enabled = !busy;
}

double OrderDetailViewController::noteHeight() const {
    // The note label sits 10 points down and is noteHeight() - 20 tall, so the 20 added here is
    // its top and bottom margin.
    return measureText(refusalNote(refusal_), Font::system(13), Size(myTableView->frame().width() - 30, 10000)).height +
           20;
}

int OrderDetailViewController::numberOfRows(TableView&, int section) {
    // The section holds the state row, then the consignee row for a delivered order, then the
    // refusal note if there is one. A delivered order with a refusal has 3 rows with the note at
    // row 2, which is what isNoteRow expects.
    if (section == 0) return (delivered() ? 2 : 1) + (refusal_.empty() ? 0 : 1);
    // The section holds the merchant row, one row per line, then the summary row. Three lines give
    // 5 rows: lines at rows 1 to 3 and the summary at row 4.
    if (section == 1) return static_cast<int>(orderComms.size()) + 2;
    return 1;
}

double OrderDetailViewController::heightForRow(TableView&, IndexPath ip) {
    // The note row is checked first because, for an order that is not delivered, it takes row 1,
    // which would otherwise get the 80-point consignee height.
    if (ip.section == 0 && isNoteRow(ip)) return noteHeight();
    if (ip.section == 0) return ip.row == 0 ? 50 : 80;
    if (ip.section == 1) {
        if (ip.row == 0) return 50;
        return ip.row <= static_cast<int>(orderComms.size()) ? 70 : 40;
    }
    // Section 2 grows to 80 points when cellForRow adds the cancel or pay time for state "C" or
    // "P".
    return payOrder->orderState == "C" || payOrder->orderState == "P" ? 80 : 60;
}

std::shared_ptr<TableViewCell> OrderDetailViewController::cellForRow(TableView& table, IndexPath ip) {
    const double w = table.frame().width();
    auto cell = plainCell();
    const Color text = Color::rgb(76, 76, 73);
    if (ip.section == 0 && ip.row == 0) {
        auto caption = label(Rect(15, 10, 150, 30), 14, text);
        caption->text = delivered() ? "订单状态" : "订单详情";
        cell->addSubview(caption);
        auto state = label(Rect(w - 230, 10, 200, 30), 14, text, TextAlignment::Right);
        const auto now = this->state();
        // A payment under way, or one awaiting the server, is shown in place of the server's own
        // state description.
        state->text = now == PaymentsUnderway::State::Paying     ? PaymentsUnderway::kPaying
                      : now == PaymentsUnderway::State::Awaiting ? PaymentNotices::kAwaiting
                                                                 : payOrder->stateDepict;
        cell->addSubview(state);
    } else if (ip.section == 0 && isNoteRow(ip)) {
        // The server refused the paid notice: its words, and whom to ask.
        auto note = label(Rect(15, 10, w - 30, noteHeight() - 20), 13, Color::red());
        note->numberOfLines = 0;
        note->text = refusalNote(refusal_);
        cell->addSubview(note);
    } else if (ip.section == 0) {
        auto who = label(Rect(15, 5, w - 30, 30), 14, text);
        who->text = "收货人：" + payOrder->contactsName + "         " + payOrder->contactsPhone;
        cell->addSubview(who);
        auto where = label(Rect(15, 35, w - 30, 40), 13, hex("999999"));
        where->numberOfLines = 0;
        where->text = "收货地址：" + payOrder->receiptAddress;
        cell->addSubview(where);
    } else if (ip.section == 1 && ip.row == 0) {
        auto tip = std::make_shared<ImageView>(Rect(10, 10, 30, 30));
        tip->image = Image::named("img_sectionhead");
        cell->addSubview(tip);
        auto name = label(Rect(60, 0, w - 100, 50), 15, Color::black());
        // Uses the loaded merchant's name, falling back to the name the order carries.
        name->text = mchant ? mchant->mchntName : payOrder->mchntName;
        cell->addSubview(name);
        cell->accessoryType = CellAccessory::DisclosureIndicator;
    } else if (ip.section == 1 && ip.row <= static_cast<int>(orderComms.size())) {
        // Row 1 is the first line, hence row - 1.
        const auto& line = *orderComms[static_cast<std::size_t>(ip.row - 1)];
        auto picture = std::make_shared<ImageView>(Rect(10, 10, 50, 50));
        picture->contentMode = ContentMode::ScaleAspectFill;
        picture->clipsToBounds = true;
        loadPicture(picture, line.commImg, "moren3.png");
        cell->addSubview(picture);
        auto name = label(Rect(70, 8, w - 140, 35), 13, Color::black());
        name->numberOfLines = 2;
        name->text = line.commName;
        cell->addSubview(name);
        auto spec = label(Rect(70, 43, w - 140, 20), 12, hex("999999"));
        spec->text = line.normsStorage;
        cell->addSubview(spec);
        auto price = label(Rect(w - 75, 8, 60, 20), 12, text, TextAlignment::Right);
        price->text = line.unitPrice.shownYuan();
        cell->addSubview(price);
        auto count = label(Rect(w - 75, 28, 60, 20), 12, hex("999999"), TextAlignment::Right);
        count->text = "x" + shown::number(line.buyCount, shown::kQuantity, "");
        cell->addSubview(count);
    } else if (ip.section == 1) {
        auto count = label(Rect(w - 265, 10, 100, 20), 13, text, TextAlignment::Right);
        count->text = "共" + std::to_string(payOrder->goodsCount()) + "件商品";
        cell->addSubview(count);
        auto caption = label(Rect(w - 165, 10, 50, 20), 13, text, TextAlignment::Right);
        caption->text = "总计：";
        cell->addSubview(caption);
        auto total = label(Rect(w - 115, 10, 100, 20), 13, Color::red(), TextAlignment::Right);
        total->text = payOrder->amount.shownYuan();
        cell->addSubview(total);
    } else {
        auto one = label(Rect(15, 10, w - 30, 20), 13, text);
        one->text = "订单号：" + payOrder->orderCode;
        cell->addSubview(one);
        auto two = label(Rect(15, 30, w - 30, 20), 13, text);
        two->text = "创建时间：" + payOrder->createTime;
        cell->addSubview(two);
        if (payOrder->orderState == "C" || payOrder->orderState == "P") {
            auto three = label(Rect(15, 50, w - 30, 20), 13, text);
            three->text =
                payOrder->orderState == "C" ? "取消时间：" + payOrder->cancelTime : "支付时间：" + payOrder->payTime;
            cell->addSubview(three);
        }
    }
    // The separator is placed at the bottom using the same height the table gave this row.
    cell->addSubview(line(Rect(0, heightForRow(table, ip) - 1, w, 1)));
    return cell;
}

void OrderDetailViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    // Only the merchant row opens another screen, the detail of the order's merchant.
    if (ip.section == 1 && ip.row == 0 && payOrder) {
        auto merchant = std::make_shared<MerchantDetailViewController>();
        merchant->mchntCode = payOrder->mchntCode;
        pushNext(merchant);
    }
}

PaymentsUnderway::State OrderDetailViewController::state() const {
    // Only an order the server still has as unpaid ("N") can have a local payment state. A paid or
    // cancelled order is None whatever was recorded for it.
    if (!payOrder || payOrder->orderState != "N") return PaymentsUnderway::State::None;
    return PaymentsUnderway::ofOrder(payOrder->orderNum, payOrder->orderCode);
}

void OrderDetailViewController::cancelBtnAction() {
    // busy_ stops a second tap while a request is on its way.
    if (!payOrder || busy_) return;
    // One payment per order, whichever screen started it: no cancel while
    // it is under way or awaits the server.
    if (state() != PaymentsUnderway::State::None) return showMessage(kPaymentWaiting);
    setBusy(true);
    showProgress("正在提交数据...");
    ServerRequests::send(
        op::CANCLEORDER{.orderCode = payOrder->orderCode, .orderType = payOrder->orderType, .parentCode = parentCode()},
        guarded<OrderDetailViewController>([](OrderDetailViewController& me, const ServerReply& r) {
            me.setBusy(false);
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message);
            me.showMessage("订单取消成功");
            // The screen closes 0.8 s later through back(), which also posts the order-status
            // notice. The pending call is kept in back_.
            me.back_ = callAfter(
                0.8, me.guarded<OrderDetailViewController>([](OrderDetailViewController& screen) { screen.back(); }));
        }));
}

void OrderDetailViewController::payBtnAction() {
    if (!payOrder || busy_) return;
    // An order whose total is no amount or none a shop has (shown empty) is
    // not paid.
    if (!payOrder->amount.plausible()) {
        showMessage(kImplausibleAmount);
        return;
    }
    // One payment per order, whichever screen started it (by its number or
    // its code).
    if (state() == PaymentsUnderway::State::None)
        claim_ = PaymentsUnderway::claim(PaidItem::order(payOrder->orderCode));
    if (!claim_) return showMessage(kPaymentWaiting);
    setBusy(true);
    showProgress("正在提交数据...");
    // The notice of this payment, made now for the order as it was asked to
    // be paid (the order may load again meanwhile); the reply adds its number.
    op::PAYORDERNOTICE notice{.orderNum = "",
                              .merchantCode = payOrder->mchntCode,
                              .amount = payOrder->amount.text(),
                              .memberCode = memberCode,
                              .memberType = "P",
                              .parentCode = parentCode()};
    ServerRequests::send(
        op::PAYNOPAYORDER{.orderCode = payOrder->orderCode,
                          .orderType = payOrder->orderType,
                          .isUseBalance = "N",
                          .parentCode = notice.parentCode.value},
        guarded<OrderDetailViewController>([notice, orderCode = payOrder->orderCode](
                                               OrderDetailViewController& me, const ResultOf<op::PAYNOPAYORDER>& r) {
            // transactionToPay gives nothing when the request did not yield a payable order. The
            // claim is then released so the order can be paid later, and the buttons come back.
            auto order = transactionToPay(me, r);
            if (!order) {
                me.claim_.reset();
                return me.setBusy(false);
            }
            // The reply's order number is kept on the screen and also fills the notice copied from
            // the one built before the request.
            me.orderNum = order->orderNum;
            auto paid = notice;
            paid.orderNum = me.orderNum;
            // "支付" stays inactive until the payment's result.
            const bool started = PaymentNotices::startPayment(
                {.tn = order->tn,
                 .mode = order->mode,
                 .screen = me.className(),
                 .notice = ServerRequests::request(paid),
                 // Its order is the one paid for, whatever number the reply gave.
                 .orderCode = orderCode,
                 .claim = std::move(me.claim_),
                 .receiver = me.self<OrderDetailViewController>(),
                 .noticeDone = me.guarded<OrderDetailViewController>(
                     [](OrderDetailViewController& screen, const PaymentNotices::Answer& answer) {
                         tellNoticeAnswer(screen, answer);
                         screen.showActions();
                     }),
                 .postsPayPost = false,  // the order list reloads when this screen leaves
                 .sender = {}});
            // claim_ is already empty here after being moved into the request, so only the buttons
            // and the message remain to handle.
            if (!started) {
                me.setBusy(false);
                me.showMessage(kPaymentWaiting);
            }
        }));
}

// The notice is the payment ledger's (PaymentNotices), which hears the
// result first.
void OrderDetailViewController::paymentResult(const std::string& result) {
    // The ledger has already recorded the result, so redrawing from it shows the order's current
    // payment state.
    setBusy(false);
    showActions();
    // The result alert's delegate.
    showPaymentResult(result, std::weak_ptr<AlertViewDelegate>(self<OrderDetailViewController>()));
}

void OrderDetailViewController::back() {
    // The notice is posted before the screen is popped.
    NotificationCenter::defaultCenter().post(OrderListViewController::kOrderStatus,
                                             // Held weakly: the notice names the screen whose order changed.
                                             std::any(std::weak_ptr<ViewController>(weak_from_this())));
    if (auto nav = navigationController()) nav->popViewController(true);
}

void OrderDetailViewController::alertViewClickedButton(AlertView& alert, int index) {
    // Only the first button of the paid alert closes the screen.
    if (alert.tag == kPaidAlertTag && index == 0) back();
}

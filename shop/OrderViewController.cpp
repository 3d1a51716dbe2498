/*
 * Builds the confirm-order table and turns a tap on "确认" into a SAVEPORDER request and then a card
 * payment. viewDidLoad takes the price from the chosen specification or the commodity, clamps the
 * quantity to stock, and fills the contact from the default address. The address picker's
 * notification later replaces that contact. The table's rows are rebuilt on every reload from
 * these fields, and the stepper and showTotal keep goodsCount and the total label in step.
 * confirmBtnAction checks the input, sets submitting_, and passes the server's transaction, a
 * payment claim and a prepared notice to PaymentNotices. Every path out, failure or result, calls
 * setSubmitting(false).
 */
#include "shop/OrderViewController.h"

#include <algorithm>

#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "shop/AddressBook.h"
#include "shop/AddressListController.h"
#include "shop/PaymentNotices.h"
#include "shop/ShopOperations.h"
#include "shop/SpecificationViewController.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

// Removes the address-selection observer registered in viewDidLoad.
OrderViewController::~OrderViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void OrderViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    NotificationCenter::defaultCenter().addObserver(
        AddressListController::kSelectedAddress,
        guarded<OrderViewController>([](OrderViewController& me, const Notification& n) {
            // The picked contact arrives as a shared_ptr under "info"; a missing entry or a null
            // pointer leaves the current contact unchanged.
            auto info = n.info<std::shared_ptr<ContactManInfo>>("info");
            if (!info || !*info) return;
            // Fields the contact lacks become empty strings, which confirmBtnAction then rejects
            // for delivered goods.
            me.contactsName = (*info)->name.value_or("");
            me.contactsPhone = (*info)->tel.value_or("");
            me.receiptAddress = (*info)->address.value_or("");
            if (me.myTableView) me.myTableView->reloadData();
        }),
        this);
    title = "确认订单";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    // A default CommodityDetail keeps every later commodityDetail-> access valid when the opener
    // set none.
    if (!commodityDetail) commodityDetail = std::make_shared<CommodityDetail>();
    // Without a specification, specifCode and specifNote stay empty and the commodity's own price
    // is used.
    if (selectSpecification) {
        specifCode = selectSpecification->specifCode;
        specifNote = selectSpecification->specifNote;
        price = selectSpecification->specifAmount;
    } else {
        price = commodityDetail->commPrice;
    }
    // std::max keeps the upper bound at 1 or more, which std::clamp needs. With a stock of 0 the
    // count becomes 1, a count of 5 against a stock of 3 becomes 3, and a count of 0 becomes 1.
    goodsCount = std::clamp(goodsCount, 1, std::max(1, maxCount()));
    auto session = SignedInSession::shared();
    memberCode = session->parent ? session->parent->parentCode : std::string();
    auto address = AddressBook::defaultAddress(session->parent.get());
    contactsName = address->name.value_or("");
    contactsPhone = address->tel.value_or("");
    receiptAddress = address->address.value_or("");

    const Rect vf = root->frame();
    // The table stops 44 points above its usual bottom to leave room for the total-and-confirm
    // bar. With a frame 667 high, tableHeight = 667 − 64 − 44 = 559, and the bar sits at y 559.
    const double w = vf.width(), tableHeight = vf.height() - 64 - 44;
    myTableView = std::make_shared<TableView>(Rect(0, 0, w, tableHeight));
    myTableView->backgroundColor = hex("F5F6F7");
    myTableView->dataSource = self<OrderViewController>();
    myTableView->delegate = self<OrderViewController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    root->addSubview(myTableView);

    // A single note field is made here and placed in row 3 of every rebuilt cell, so typed text
    // survives table reloads.
    noteField = std::make_shared<TextField>(Rect(15, 10, w - 30, 40));
    noteField->backgroundColor = hex("F0F0F0");
    noteField->placeholder = "给卖家留言";
    noteField->font = Font::system(14);
    noteField->returnKeyType = ReturnKeyType::Done;
    noteField->cornerRadius = 5;
    // The field's delegate.
    noteField->delegate = std::weak_ptr<TextFieldDelegate>(self<OrderViewController>());

    // The bar splits the width: the total takes w − 100 on the left and "确认" the last 100 points.
    totalLabel = label(Rect(0, tableHeight, w - 100, 44), 16, Color::red(), TextAlignment::Center);
    totalLabel->font = Font::boldSystem(16);
    totalLabel->backgroundColor = Color::whiteColor();
    root->addSubview(totalLabel);
    confirmButton = std::make_shared<Button>(Rect(w - 100, tableHeight, 100, 44));
    confirmButton->setBackgroundImage(Image::named("button_bg"));
    confirmButton->setTitle("确认");
    confirmButton->setTitleColor(Color::whiteColor());
    confirmButton->setTitleColor(Color::rgb(190, 190, 190), StateDisabled);  // while an order is paid
    confirmButton->addTarget(self<OrderViewController>(), &OrderViewController::confirmBtnAction, TouchUpInside);
    root->addSubview(confirmButton);
    showTotal();
    makeHUD("", root);
    PaymentNotices::resendPending();
}

void OrderViewController::showTotal() {
    totalLabel->text = "合计：" + totalPrice().shownYuan();
}

// Delivered goods get an address section of one row, followed by the four goods rows. Otherwise
// the single section holds just the four goods rows.
int OrderViewController::numberOfRows(TableView&, int section) {
    return delivered() && section == 0 ? 1 : 4;
}

double OrderViewController::heightForRow(TableView&, IndexPath ip) {
    if (delivered() && ip.section == 0) return 80;
    // Heights for the commodity, stepper, payment-way and note rows; the clamp keeps any row index
    // inside the array.
    static const double heights[] = {80, 65, 50, 60};
    return heights[std::clamp(ip.row, 0, 3)];
}

double OrderViewController::heightForHeader(TableView&, int section) {
    // Only delivered goods have a second section, and it gets a 15-point gap below the address
    // row.
    return delivered() && section == 1 ? 15 : 0.01;
}

std::shared_ptr<TableViewCell> OrderViewController::cellForRow(TableView& table, IndexPath ip) {
    const double w = table.frame().width();
    if (delivered() && ip.section == 0) {
        auto cell = std::make_shared<OrderCell1>();
        cell->accessoryType = CellAccessory::DisclosureIndicator;
        cell->titleLabel->text = "收货人：" + contactsName + "   " + contactsPhone;
        cell->addressLabel->text = "收货地址：" + receiptAddress;
        return cell;
    }
    // Every call builds a new cell. countLabel and numCountLab therefore end up pointing at the
    // labels of the most recently built rows.
    auto cell = plainCell();
    switch (ip.row) {
        case 0: {
            auto name = label(Rect(15, 5, w - 100, 40), 14, hex("4C4C49"));
            name->numberOfLines = 0;
            name->text = commodityDetail->commName;
            cell->addSubview(name);
            auto note = label(Rect(15, 45, w - 100, 35), 14, hex("999999"));
            note->numberOfLines = 0;
            note->text = specifNote;
            cell->addSubview(note);
            auto unit = label(Rect(w - 75, 10, 60, 20), 12, hex("4C4C49"), TextAlignment::Right);
            unit->text = price.shownYuan();
            cell->addSubview(unit);
            countLabel = label(Rect(w - 75, 30, 60, 20), 12, hex("999999"), TextAlignment::Right);
            countLabel->text = "x" + std::to_string(goodsCount);
            cell->addSubview(countLabel);
            break;
        }
        case 1: {
            auto caption = label(Rect(15, 15, 100, 35), 15, hex("4C4C49"));
            caption->text = "购买数量";
            cell->addSubview(caption);
            // The stepper captures cell by reference and is called only within this case, while
            // cell is alive.
            auto stepper = [&](double x, const char* text, double size, void (OrderViewController::*action)()) {
                auto b = std::make_shared<Button>(Rect(x, 15, 35, 35));
                b->setTitle(text);
                b->setTitleColor(hex("505050"));
                b->titleLabel()->font = Font::boldSystem(size);
                b->borderWidth = 0.5;
                b->addTarget(self<OrderViewController>(), action, TouchUpInside);
                cell->addSubview(b);
            };
            // "-" and "+" call pressDeleteBtn and pressAddBtn, which change goodsCount and reload
            // the table, and that redraws numCountLab.
            stepper(w - 120, "-", 30, &OrderViewController::pressDeleteBtn);
            numCountLab = label(Rect(w - 85, 15, 35, 35), 15, Color::black(), TextAlignment::Center);
            numCountLab->font = Font::boldSystem(15);
            numCountLab->borderWidth = 0.5;
            numCountLab->text = std::to_string(goodsCount);
            cell->addSubview(numCountLab);
            stepper(w - 50, "+", 25, &OrderViewController::pressAddBtn);
            break;
        }
        case 2: {
            auto caption = label(Rect(15, 10, 150, 30), 15, hex("4C4C49"));
            caption->text = "支付方式";
            cell->addSubview(caption);
            auto way = label(Rect(w - 230, 10, 200, 30), 14, hex("4C4C49"), TextAlignment::Right);
            way->text = "银联支付";
            cell->addSubview(way);
            break;
        }
        default:
            cell->addSubview(noteField);
            break;
    }
    return cell;
}

void OrderViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    // Picking an address in the pushed screen comes back through the kSelectedAddress observer.
    if (delivered() && ip.section == 0) pushNext(std::make_shared<AddressListController>());
}

void OrderViewController::scrollViewDidEndDragging(ScrollView&, bool) {
    // Ending a drag dismisses the keyboard; textFieldDidEndEditing then stores the note in
    // orderDesc.
    noteField->resignFirstResponder();
}

void OrderViewController::textFieldDidBeginEditing(TextField&) {
    // Shifts the table 180 points while the note is edited; textFieldShouldReturn puts it back at
    // 0.
    myTableView->setContentOffset({0, 180}, true);
}

bool OrderViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    myTableView->setContentOffset({0, 0}, true);
    return true;
}

int OrderViewController::maxCount() const {
    return SpecificationViewController::maxQuantityFor(selectSpecification.get(), commodityDetail.get());
}

void OrderViewController::pressDeleteBtn() {
    // The count never goes below 1.
    if (goodsCount <= 1) return;
    --goodsCount;
    myTableView->reloadData();
    showTotal();
}

void OrderViewController::pressAddBtn() {
    // A stock of 0 is checked first, so the sold-out message wins over the "most in stock" one.
    if (maxCount() == 0) {
        showMessage(SpecificationViewController::kSoldOut);
        return;
    }
    if (goodsCount >= maxCount()) {
        showMessage(SpecificationViewController::kMostInStock);
        return;
    }
    // reloadData rebuilds the count labels, and showTotal recomputes price × goodsCount.
    ++goodsCount;
    myTableView->reloadData();
    showTotal();
}

void OrderViewController::confirmBtnAction() {
    // The message still being typed belongs to the order.
    orderDesc = noteField->text;
    noteField->resignFirstResponder();
    // Contact fields are required only for delivered goods; self-pickup orders send an empty
    // address.
    if (delivered() && (receiptAddress.empty() || contactsName.empty() || contactsPhone.empty())) {
        showMessage("请将信息填写完整");
        return;
    }
    // This check comes after the contact check, so a tap while submitting can still show the
    // incomplete-info message but never sends a second order.
    if (submitting_) return;  // one order per tap sequence, until its payment ends
    // A price that is no amount or none a shop has (shown empty) orders
    // nothing rather than an order of that amount.
    if (!price.plausible() || !totalPrice().plausible()) {
        showMessage(kImplausibleAmount);
        return;
    }
    // Stock is checked again here because the clamp in viewDidLoad leaves a count of 1 even when
    // the stock is 0.
    if (maxCount() == 0) {
        showMessage(SpecificationViewController::kSoldOut);
        return;
    }
    // The button is disabled before the request goes out, so taps made while it is in flight are
    // ignored.
    setSubmitting(true);
    showProgress("正在提交订单...");
    // The notice of this order's payment, made now: it tells the server what
    // this request ordered, whatever the screen shows when the reply comes
    // (the reply only adds the order's number).
    op::PAYORDERNOTICE notice{.orderNum = "",
                              .merchantCode = merchantCode,
                              .amount = totalPrice().text(),
                              .memberCode = memberCode,
                              .memberType = "P",
                              .parentCode = parentCode()};
    ServerRequests::send(
        op::SAVEPORDER{.amount = notice.amount.value,
                       .memberCode = memberCode,
                       .merchantCode = merchantCode,
                       .memberType = "P",
                       .commCode = commodityDetail->commCode,
                       .specifCode = specifCode,
                       .buyCount = goodsCount,
                       .orderDesc = orderDesc,
                       .contactsName = contactsName,
                       .contactsPhone = contactsPhone,
                       .receiptAddress = delivered() ? receiptAddress : std::string(),
                       .isUseBalance = "N",
                       .expressWay = delivered() ? "E" : "S",
                       .paymentMode = "YL",
                       .balanceAmount = "0",
                       .parentCode = notice.parentCode.value},
        guarded<OrderViewController>([notice](OrderViewController& me, const ResultOf<op::SAVEPORDER>& r) {
            // A null transaction means the order failed; the button is enabled again, and nothing
            // else is undone here.
            auto order = transactionToPay(me, r);
            if (!order) return me.setSubmitting(false);
            me.orderNum = order->orderNum;
            // The new order's payment, known to every screen that shows
            // the order: by its own code when the server gives it.
            const std::string code = order->orderCode;
            // The item is claimed under the order code, or under the order number when the server
            // gave no code. An empty claim re-enables the button and shows kPaymentWaiting instead
            // of starting the payment.
            auto claim = PaymentsUnderway::claim(PaidItem::order(code.empty() ? me.orderNum : code));
            if (!claim) {
                me.setSubmitting(false);
                return me.showMessage(kPaymentWaiting);
            }
            // This is the notice made at tap time, now carrying the new order number, sent as the
            // request PaymentNotices will keep.
            auto paid = notice;
            paid.orderNum = me.orderNum;
            // "确认" stays inactive until the payment's result.
            const bool started = PaymentNotices::startPayment(
                {.tn = order->tn,
                 .mode = order->mode,
                 .screen = me.className(),
                 .notice = ServerRequests::request(paid),
                 .orderCode = code,
                 .claim = std::move(claim),
                 .receiver = me.self<OrderViewController>(),
                 .noticeDone = me.guarded<OrderViewController>(
                     [](OrderViewController& screen, const PaymentNotices::Answer& answer) {
                         // Answers to the notice reach this screen only through the guarded
                         // handler.
                         tellNoticeAnswer(screen, answer);
                     }),
                 .postsPayPost = true,
                 .sender = me.self<OrderViewController>()});
            // If the payment cannot start, the button is enabled again here; otherwise it stays
            // disabled until paymentResult.
            if (!started) {
                me.setSubmitting(false);
                me.showMessage(kPaymentWaiting);
            }
        }));
}

void OrderViewController::setSubmitting(bool submitting) {
    // submitting_ and the button's enabled state are always set together, so the flag and what the
    // user sees cannot drift apart.
    submitting_ = submitting;
    confirmButton->enabled = !submitting;
}

// The notice and "NotificationPayPost" are the payment ledger's
// (PaymentNotices), which hears the result first.
void OrderViewController::paymentResult(const std::string& result) {
    // Every payment result enables "确认" again before the alert is shown.
    setSubmitting(false);
    // The result alert's delegate.
    showPaymentResult(result, std::weak_ptr<AlertViewDelegate>(self<OrderViewController>()));
}

void OrderViewController::alertViewClickedButton(AlertView& alert, int index) {
    // Only the first button of the paid alert pops this screen; every other alert and button
    // leaves it open.
    if (alert.tag == kPaidAlertTag && index == 0)
        if (auto nav = navigationController()) nav->popViewController(true);
}

// One order ("订单详情", "FINDORDERDETAILS"): its state (with the consignee
// and address for a delivered order), the merchant (opens its detail), every
// line, the goods count (the sum of the lines) and total, the order number
// and its times. An unpaid order offers "取消订单" ("CANCLEORDER") and, for
// type "O", "支付" ("PAYNOPAYORDER", then the card-payment plug-in; a
// successful payment is reported with "PAYORDERNOTICE" through
// PaymentNotices). The buttons are inactive while a request is on its way
// and, for "支付", until the payment's result. An unpaid order whose paid
// notice waits for the server says PaymentNotices::kAwaiting and offers
// neither button; when the server refused that notice its message shows
// under the state with PaymentNotices::kContactSchool, and opening the order
// sends the notice again. While the order's payment is under way on any
// screen (PaymentsUnderway) it says PaymentsUnderway::kPaying and offers
// neither button either; once the server takes that payment's notice the
// order is loaded again. After a good cancel,
// and when the payment-success alert is answered, it posts
// "NotificationOrderStatus" and closes.
//
// Created with its default constructor; the opener sets `orderCode`.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/UI.h"
#include "shop/PaymentsUnderway.h"
#include "shop/ShopModels.h"

class OrderDetailViewController : public RootViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::AlertViewDelegate,
                                  public platform::CardPaymentResultReceiver {
public:
    ~OrderDetailViewController() override;

    std::string orderCode;
    std::string memberCode;
    std::string orderNum;
    std::shared_ptr<PayOrder> payOrder;
    std::shared_ptr<Merchant> mchant;
    std::vector<std::shared_ptr<OrderComm>> orderComms;
    std::shared_ptr<platform::TableView> myTableView;

    bool delivered() const { return payOrder && payOrder->expressWay != "S"; }
    // Unpaid, and no payment of it under way or waiting for the server.
    bool unpaid() const { return payOrder && payOrder->orderState == "N" && state() == PaymentsUnderway::State::None; }
    // Unpaid on the server, but paid here: its notice waits for the server.
    bool awaiting() const { return state() == PaymentsUnderway::State::Awaiting; }
    // The order's payment as this app knows it (None once the server has it
    // paid or cancelled).
    PaymentsUnderway::State state() const;

    void viewDidLoad() override;
    void initUI();
    void cancelBtnAction();
    void payBtnAction();
    void back();

    int numberOfSections(platform::TableView&) override { return payOrder ? 3 : 0; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.01 : 10; }
    double heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

    void alertViewClickedButton(platform::AlertView& alert, int index) override;
    void paymentResult(const std::string& result) override;

private:
    // Asks the server for the order and shows it (again).
    void load();
    // The bar of "取消订单" and "支付" shows while the order is unpaid() and
    // not otherwise; the table shows the server's refusal of its notice, if
    // any.
    void showActions();
    void setBusy(bool busy);
    bool isNoteRow(platform::IndexPath ip) const { return !refusal_.empty() && ip.row == (delivered() ? 2 : 1); }
    double noteHeight() const;
    platform::DelayedCall back_;
    // A cancel or pay-again request is on its way, or its card payment is:
    // the buttons are inactive.
    bool busy_ = false;
    std::string refusal_;
    std::shared_ptr<platform::View> actionBar_;
    std::shared_ptr<platform::Button> payButton_, cancelButton_;
    // The order's payment from "支付" until the card payment has it.
    std::shared_ptr<PaymentsUnderway::Claim> claim_;
};

// The confirm-order screen ("确认订单"): the delivery address (for goods
// delivered to an address, commType "C"; its row opens the address picker),
// the commodity line, the quantity stepper, the payment way, a message to
// the seller, and the total with "确认". Confirming sends "SAVEPORDER"; the
// transaction goes to the card-payment plug-in through PaymentNotices, which
// reports a success with "PAYORDERNOTICE" (kept until the server takes it,
// even when this screen has gone) and posts "NotificationPayPost" after
// every result (after a success, once the notice has its answer). The
// notice is made when the order is sent: it tells the amount that order
// asked for, whatever the screen shows by the reply. "确认" is
// inactive from its tap until the payment's result (or the order's
// failure): a second tap orders nothing.
//
// Prices and the total are Money: the total is the unit price times the
// quantity in cents, and "amount" carries its decimal value; a price that is
// no amount is shown empty and not ordered. The quantity stays between 1 and
// the stock the sheet allows (SpecificationViewController::maxQuantityFor);
// a stock of 0 is not ordered. The
// message still being typed when "确认" is tapped goes into the order.
//
// Created with its default constructor; the opener sets commodityDetail,
// selectSpecification (or none), goodsCount and merchantCode. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/UI.h"
#include "shop/PaymentNotices.h"
#include "shop/ShopModels.h"

class OrderViewController : public RootViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public platform::TextFieldDelegate,
                            public platform::AlertViewDelegate,
                            public platform::CardPaymentResultReceiver {
public:
    static constexpr const char* kPayPost = PaymentNotices::kPayPost;

    ~OrderViewController() override;

    std::shared_ptr<CommodityDetail> commodityDetail;
    std::shared_ptr<Specification> selectSpecification;
    int goodsCount = 1;
    std::string merchantCode;

    std::string memberCode, contactsName, contactsPhone, receiptAddress, orderDesc;
    std::string specifCode, specifNote, orderNum;
    Money price;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::TextField> noteField;
    std::shared_ptr<platform::Label> totalLabel, countLabel, numCountLab;
    std::shared_ptr<platform::Button> confirmButton;

    bool delivered() const { return commodityDetail && commodityDetail->commType == "C"; }
    Money totalPrice() const { return price * goodsCount; }

    void viewDidLoad() override;
    void confirmBtnAction();
    void pressDeleteBtn();
    void pressAddBtn();

    int numberOfSections(platform::TableView&) override { return delivered() ? 2 : 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool) override;

    void textFieldDidBeginEditing(platform::TextField&) override;
    void textFieldDidEndEditing(platform::TextField& field) override { orderDesc = field.text; }
    bool textFieldShouldReturn(platform::TextField&) override;

    void alertViewClickedButton(platform::AlertView& alert, int index) override;
    void paymentResult(const std::string& result) override;

private:
    void showTotal();
    // From "确认" to the payment's result (or the order's failure): "确认"
    // is inactive and does nothing.
    void setSubmitting(bool submitting);
    // The most the stepper allows: the chosen variant's stock, or the commodity's.
    int maxCount() const;
    bool submitting_ = false;  // an order is on its way or in the card payment
    int goodsSection() const { return delivered() ? 1 : 0; }
};

// The fee notices of one child ("缴费通知", "FINDPAYPROJECTS"), page by page
// on the one paged list: each row the project's name, its deadline and the
// server's state text in the colour of the parent's answer and the payment
// state. A paid project opens its read-only detail, any other the fee
// payment screen. A fee whose payment is under way on any screen says
// PaymentsUnderway::kPaying, one paid here and awaiting the server
// kPaidAwaiting. "NotificationPayPost" (a payment attempt ended) loads the
// first page again; every good first page saves its time under
// "PayProjectRefeshLastTime_<stuCode>" for the Home tab's red mark. Opening
// it sends the payment notices still waiting for the server.
//
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"

class Parent;

class PaymentCell : public platform::TableViewCell {
public:
    PaymentCell();
    static double rowHeight() { return 70; }
    void setPayment(const Payment& payment);
    // The state text's colour for the parent's answer and the payment state.
    static platform::Color statusColor(const std::string& isagree, const std::string& orderState);
    std::shared_ptr<platform::Label> nameLabel, contentLabel, statusLabel;
};

namespace route::param {
struct PaymentController;
}  // namespace route::param

class PaymentController : public RootViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
public:
    // A fee paid here whose notice the server has not taken yet: unlike the
    // server's own "待确认" of a fee nobody answered.
    static constexpr const char* kPaidAwaiting = "已支付，待确认";

    // Made by the route table from the opener's context.
    static std::shared_ptr<PaymentController> withRoute(const RouteContext& context,
                                                        const route::param::PaymentController& parameters);
    ~PaymentController() override;

    std::string stuCode;
    std::shared_ptr<Parent> parent;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<Payment>> list;

    void viewDidLoad() override;
    void reloadMyTableView();

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(list ? list->count() : 0); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return PaymentCell::rowHeight(); }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

// One fee project of one child, ready to agree, decline or pay ("缴费项目详情",
// "FINDPAYPROJECTDETAILS"): the school's notice, the chosen option (a list
// of the options opens under it when there are several), the receiving
// account, the payment way and the action row. Declining and paying send
// "CREATEPAYRECORD" ("isagree" "N" or "Y"); a decline is shown only once the
// server has accepted it. A pay record's transaction goes to the
// card-payment plug-in through PaymentNotices, which reports a success with
// "PAYNOTICE" (kept until the server accepts it, even when this screen has
// gone; made when the record is sent, it tells the amount of the option
// that record asked for); the screen shows the project paid, or, when the server has not
// taken the notice, PaymentNotices::kAwaiting (with the server's refusal
// and PaymentNotices::kContactSchool under the action row). Opening the fee
// sends its kept notice again. The action row's buttons are inactive while a
// record is on its way and until its payment's result; a fee amount that is
// no plain decimal (or empty) is neither paid nor declined ("金额有误，支付
// 未开始"). After an accepted decline and after every payment
// result "NotificationPayPost" is posted (after a success, once the server
// has answered the notice, so the notices list shows what the server now
// has). A record refused with code "64" closes the screen 0.8 s later.
//
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/UI.h"
#include "shop/PaymentsUnderway.h"
#include "shop/ShopModels.h"

class Parent;

// The action row's buttons for a project: which show, with what title, and
// whether they take taps. btn1 declines; btn2 and btn3 pay. A fee whose paid
// notice waits for the server (`awaiting`) shows PaymentNotices::kAwaiting,
// and one whose payment is under way on any screen (`paying`)
// PaymentsUnderway::kPaying, not tappable, unless the server already has it
// paid.
struct FeeActions {
    struct Shown {
        int button;  // 1, 2 or 3
        std::string title;
        bool enabled;
        bool operator==(const Shown&) const = default;
    };
    static std::vector<Shown> of(const std::string& isMust, const std::string& isAgree, const std::string& orderState,
                                 bool declinedHere, bool awaiting = false, bool paying = false);
};

namespace route::param {
struct PaymentDetailViewController;
}  // namespace route::param

class PaymentDetailViewController : public RootViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::AlertViewDelegate,
                                    public platform::CardPaymentResultReceiver {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<PaymentDetailViewController> withRoute(
        const RouteContext& context, const route::param::PaymentDetailViewController& parameters);
    ~PaymentDetailViewController() override;

    std::string stuCode;
    std::string proCode;
    std::shared_ptr<Parent> parent;

    std::shared_ptr<PayDetailInfoResult> detailInfoResult;
    std::optional<Option> myOption;
    std::string merchantCode;
    std::shared_ptr<OrderResult> payResult;
    bool isOpen = false;
    bool declinedHere = false;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;
    void declineAction();
    void payAction();
    void chooseOption(std::size_t index);

    int numberOfSections(platform::TableView&) override { return detailInfoResult ? 7 : 0; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

    void alertViewClickedButton(platform::AlertView& alert, int index) override;
    void paymentResult(const std::string& result) override;

private:
    void sendRecord(const std::string& isagree);
    // The table again, with the server's refusal of the fee's paid notice.
    void reload();
    void setBusy(bool busy);
    double noteHeight() const;
    platform::DelayedCall leave_;
    // A "CREATEPAYRECORD" is on its way, or its card payment is: the action
    // row's buttons are inactive.
    bool busy_ = false;
    // The fee's payment from "同意缴费"/"去支付" until the card payment has it.
    std::shared_ptr<PaymentsUnderway::Claim> claim_;
    std::string serverOrderState_;  // the fee's state as the server sent it
    bool paidHere_ = false;         // its kept notice was taken while this screen showed
    std::string refusal_;
};

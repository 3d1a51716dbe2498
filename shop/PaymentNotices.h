// The card payments of the shop and the fees, from their start to the
// server's confirmation. A screen starts a payment here with the notice that
// tells the server of a success ("PAYORDERNOTICE" for an order, "PAYNOTICE"
// for a fee); the card-payment plug-in's result comes here first, so it
// outlives the screen: a success keeps the notice and sends it whether or
// not the screen is still there, and a screen that has gone leaves the
// result's alert to this. One payment at a time: a start while the plug-in
// waits is refused.
//
// The card network has taken the money by the time a notice is made, so a
// notice is never dropped while its parent uses the app: it is kept in the
// user defaults (key "PendingPaymentNotices", a list of the requests' JSON,
// each carrying its parent's "parentCode") before it is sent, and forgotten
// only when the server accepts it. A refusal cannot tell a busy server from
// a final answer ("系统繁忙，请稍后再试", or "缴费记录不存在" from a server
// that was restarted), so a notice refused with a message stays kept too,
// with that message (key "RefusedPaymentNotices", notice JSON to message),
// and its order or fee shows it with kContactSchool. A notice is sent only
// while its parent is signed in. One that got no answer (or a refusal
// without a message) is sent again as soon as the server answers any other
// request and when an order or fee screen opens; a refused one only at
// sign-in and when its own order or fee is opened (resendOrder, resendFee).
// While a notice waits, its order or fee awaits the server's confirmation
// (awaitsOrder, awaitsFee): the screens say kAwaiting and offer no second
// payment. A kept notice the server accepts on a later send posts the
// notification its list reloads on ("NotificationOrderStatus",
// "NotificationPayPost"). Every answer to a notice, and every notice kept,
// posts PaymentsUnderway::kChanged for its fee or order. An order's notice
// is kept with the order's own code (key "PaymentNoticeOrders", notice JSON
// to code), as the pay reply's number need not be the order's.
//
// Main thread only; replies and the plug-in's result arrive there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ServerRequests.h"
#include "shop/PaymentsUnderway.h"

namespace platform {
class CardPaymentResultReceiver;
class ViewController;
}  // namespace platform

class PaymentNotices {
public:
    // Posted after a payment of the confirm-order or fee screen ends (after
    // a success, once the server has answered its notice), with the screen
    // as a weak_ptr<platform::ViewController> (possibly expired).
    static constexpr const char* kPayPost = "NotificationPayPost";
    // Shown on an order or fee whose notice waits for the server (short:
    // it fits the state labels of the lists).
    static constexpr const char* kAwaiting = "待确认";
    // Said under the server's refusal of a notice.
    static constexpr const char* kContactSchool = "如长时间未确认，请联系学校";

    enum class Outcome { Accepted, Kept, Refused };
    struct Answer {
        Outcome outcome;
        std::string message;  // the server's refusal (Refused)
    };
    using Done = std::function<void(const Answer&)>;

    struct Payment {
        std::string tn, mode;
        std::string screen;  // the presenting screen's class name
        ServerRequest<> notice;
        // The order's own code ("" for a fee, or when the server named none
        // but the pay reply's number): its kept notice is its order's by it,
        // whatever number the pay reply gave.
        std::string orderCode;
        // Its fee or order's payment, under way until the result (then the
        // kept notice holds it).
        std::shared_ptr<PaymentsUnderway::Claim> claim;
        // Gets the result text after the notice is kept (screens show it).
        std::weak_ptr<platform::CardPaymentResultReceiver> receiver;
        // The notice's answer, for the screen (a guarded handler).
        Done noticeDone;
        // Post kPayPost after each result, with `sender` as its object.
        bool postsPayPost = false;
        std::weak_ptr<platform::ViewController> sender;
    };

    // Starts the card payment; false (and nothing starts) while another waits.
    static bool startPayment(Payment payment);
    // Keeps `notice` (of the order with `orderCode`, when given) and sends
    // it, with the other kept notices of its parent.
    static void send(const ServerRequest<>& notice, Done done = {}, const std::string& orderCode = {});
    // Sends every kept notice of the signed-in parent that is not on its way
    // and that the server has not refused.
    static void resendPending();
    // At sign-in: every kept notice of the signed-in parent, refused or not.
    static void resendAtSignIn();
    // Sends the kept notices of the signed-in parent's order (its number or
    // code: a notice is its order's by the code it was paid for, or, kept
    // without one, by its number) or fee (project and child), refused ones
    // too; `done` gets each
    // answer (a guarded handler of the screen that shows it).
    static void resendOrder(const std::string& orderNum, const std::string& orderCode, Done done = {});
    static void resendFee(const std::string& proCode, const std::string& stuCode, Done done = {});
    // The server's refusal of that order's or fee's kept notice; "" when it
    // has none.
    static std::string refusalOfOrder(const std::string& orderNum, const std::string& orderCode);
    static std::string refusalOfFee(const std::string& proCode, const std::string& stuCode);
    // The JSON texts of the kept notices of every parent, oldest first.
    static std::vector<std::string> pending();
    // Whether the signed-in parent's order (its number or code) or fee
    // (project and child) has a success notice the server has not taken yet.
    static bool awaitsOrder(const std::string& orderNum, const std::string& orderCode);
    static bool awaitsFee(const std::string& proCode, const std::string& stuCode);
    // Tests: forgets what is on its way and the waiting payment (the kept
    // notices stay in the defaults).
    static void resetInFlight();
};

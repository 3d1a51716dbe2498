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
// notice is never dropped unread: it is kept in the user defaults (key
// "PendingPaymentNotices", a list of the requests' JSON, each carrying its
// parent's "parentCode") before it is sent, and forgotten when the server
// accepts it, or refuses it with a message (logged and given to the screen
// that waits for it). A notice is sent only while its parent is signed in;
// one that failed is sent again as soon as the server answers any other
// request, and when an order or fee screen opens. While a notice waits, its
// order or fee awaits the server's confirmation (awaitsOrder, awaitsFee):
// the screens say so and offer no second payment. A kept notice the server
// accepts on a later send posts the notification its list reloads on
// ("NotificationOrderStatus", "NotificationPayPost").
//
// Main thread only; replies and the plug-in's result arrive there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ServerRequests.h"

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
    // Shown on an order or fee whose notice waits for the server.
    static constexpr const char* kAwaiting = "已支付，等待确认";

    enum class Outcome { Accepted, Kept, GivenUp };
    struct Answer {
        Outcome outcome;
        std::string message;  // the server's refusal when given up
    };
    using Done = std::function<void(const Answer&)>;

    struct Payment {
        std::string tn, mode;
        std::string screen;  // the presenting screen's class name
        ServerRequest<> notice;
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
    // Keeps `notice` and sends it, with the other kept notices of its parent.
    static void send(const ServerRequest<>& notice, Done done = {});
    // Sends every kept notice of the signed-in parent that is not on its way.
    static void resendPending();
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

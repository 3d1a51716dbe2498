// The payment notices that tell the server a card payment succeeded
// ("PAYORDERNOTICE" for an order, "PAYNOTICE" for a fee). The card network
// has taken the money by then, so a notice is never dropped: it is kept in
// the user defaults (key "PendingPaymentNotices", a list of the requests'
// JSON) before it is sent, and forgotten only when the server accepts it.
// A notice that failed (network failure or refusal) is sent again by
// resendPending(), which the order and fee screens call when they open, and
// by the next send().
//
// Main thread only; replies arrive there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/ServerRequests.h"

class PaymentNotices {
public:
    // Keeps `request` and sends it; `done(accepted)` runs once with the
    // server's answer (false on a refusal or a network failure).
    static void send(const ServerRequest& request, std::function<void(bool accepted)> done = {});
    // Sends every kept notice that is not on its way now.
    static void resendPending();
    // The JSON texts of the kept notices, oldest first.
    static std::vector<std::string> pending();
    // Tests: forgets what is on its way (the kept notices stay in the defaults).
    static void resetInFlight();
};

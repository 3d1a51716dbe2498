// Stand-in for the card-payment plug-in: the outside service that takes a
// card payment with its own screens once the application has a transaction
// from its server. startPay() records the start (transaction number, mode,
// the screen it was started from) and waits; what the user's payment ends
// in is given as the answer "success", "fail" or "cancel" (any other text is
// delivered as it is, as the plug-in may), and reaches the receiver once, on
// the main thread, as the plug-in's result text. Cancelling the wait
// delivers "cancel".
//
// While a payment waits it lists itself in Answerable::waiting(), so tests
// and the terminal front end answer it like any other stand-in, and it
// covers the screen (coversTheScreen): as the plug-in's own screens take
// every touch, nothing of the application beneath can be tapped until the
// payment is answered or cancelled. A new start
// while one waits replaces it (the earlier one delivers nothing), as the
// plug-in shows one payment at a time. The receiver is held weakly: it
// should outlive the screen that started the payment (the shop's payment
// ledger, shop/PaymentNotices.h, is the receiver and hands the result on).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Answerable.h"

namespace platform {

class CardPaymentResultReceiver {
public:
    virtual ~CardPaymentResultReceiver() = default;
    virtual void paymentResult(const std::string& result) = 0;
};

class CardPayment : public Answerable {
public:
    // One start as the plug-in received it.
    struct Start {
        std::string tn;
        std::string mode;
        std::string screen;  // the class name of the presenting screen
    };

    static CardPayment& shared();

    // Starts a payment; true (the plug-in's answer, which callers ignore).
    bool startPay(const std::string& tn, const std::string& mode, const std::string& presentingScreen,
                  std::weak_ptr<CardPaymentResultReceiver> receiver);

    // The starts so far, oldest first; whether one waits now.
    const std::vector<Start>& starts() const { return starts_; }
    bool isWaiting() const { return waiting_; }
    // Tests: forgets the starts and any waiting payment.
    void reset();

    std::string question() const override;
    std::string answer(const std::string& text) override;
    bool cancelAnswer() override;
    // The plug-in's screens cover the application while a payment waits.
    bool coversTheScreen() const override { return waiting_; }

private:
    CardPayment() = default;
    std::vector<Start> starts_;
    std::weak_ptr<CardPaymentResultReceiver> receiver_;
    bool waiting_ = false;
};

}  // namespace platform

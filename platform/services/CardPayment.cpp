/*
 * Holds at most one waiting payment. startPay() logs the start, stores the receiver and marks the
 * payment waiting. answer() ends the wait before handing the text to the receiver.
 */
#include "platform/services/CardPayment.h"

#include "platform/Log.h"

namespace platform {

CardPayment& CardPayment::shared() {
    static CardPayment payment;
    return payment;
}

bool CardPayment::startPay(const std::string& tn, const std::string& mode, const std::string& presentingScreen,
                           std::weak_ptr<CardPaymentResultReceiver> receiver) {
    starts_.push_back({tn, mode, presentingScreen});
    // An earlier waiting payment's receiver is dropped here and hears nothing.
    receiver_ = std::move(receiver);
    waiting_ = true;
    setWaiting(true);
    log("CardPayment: start tn=" + tn + " mode=" + mode + " from " + presentingScreen);
    return true;
}

void CardPayment::reset() {
    starts_.clear();
    receiver_.reset();
    waiting_ = false;
    setWaiting(false);
}

std::string CardPayment::question() const {
    std::string tn = starts_.empty() ? std::string() : starts_.back().tn;
    return "card payment " + tn + ": success, fail or cancel";
}

std::string CardPayment::answer(const std::string& text) {
    if (!waiting_) return "no card payment is waiting";
    if (text.empty()) return "say success, fail or cancel";
    // The wait and the receiver are cleared before the callback, so a receiver that starts a new
    // payment keeps it. An expired receiver means the result is only logged.
    waiting_ = false;
    setWaiting(false);
    auto receiver = receiver_.lock();
    receiver_.reset();
    log("CardPayment: result " + text);
    if (receiver) receiver->paymentResult(text);
    return "";
}

bool CardPayment::cancelAnswer() {
    if (!waiting_) return false;
    answer("cancel");
    return true;
}

}  // namespace platform

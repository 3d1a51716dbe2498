// The payments under way, by the fee or order they pay, whichever screen
// started them. A payment belongs to its fee (project and child) or order
// (the order's code; the pay reply's number when the server names nothing
// else), not to a screen: from the tap that asks the server for a
// transaction (or sends a decline or a cancel) to the card payment's result
// it is held here (a Claim), and after a success its kept notice
// (PaymentNotices) holds it until the server takes it. Every screen that
// shows a fee or an order asks here what to show (ofFee, ofOrder), offers no
// payment, decline or cancel while one is under way, and observes kChanged,
// which is posted whenever a payment starts, ends, or its notice is answered.
// A second claim for the same fee or order is refused: the screen says
// shopdetail::kPaymentWaiting.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/NotificationCenter.h"

// What a payment pays: one fee of one child, or one order.
struct PaidItem {
    static PaidItem fee(std::string proCode, std::string stuCode) {
        return {false, std::move(proCode), std::move(stuCode)};
    }
    static PaidItem order(std::string code) { return {true, std::move(code), {}}; }

    bool isOrder = false;
    std::string first;   // the project, or the order's code (or pay number)
    std::string second;  // the child; "" for an order

    bool isFee(const std::string& proCode, const std::string& stuCode) const {
        return !isOrder && first == proCode && second == stuCode;
    }
    // The order shown with `orderNum` and `orderCode`.
    bool isOrderOf(const std::string& orderNum, const std::string& orderCode) const {
        return isOrder && !first.empty() && (first == orderCode || first == orderNum);
    }
    bool operator==(const PaidItem&) const = default;
};

class PaymentsUnderway {
public:
    // Posted with the PaidItem under "item" (and "paid", true, once the
    // server has taken the payment's notice).
    static constexpr const char* kChanged = "NotificationPaymentUnderway";
    // Shown on a fee or order while its payment is under way.
    static constexpr const char* kPaying = "支付中";

    enum class State {
        None,      // nothing under way: the server's state holds
        Paying,    // asked for a transaction, or in the card payment
        Awaiting,  // paid here; its notice waits for the server
    };

    // While one is held, its item's payment is under way; the last copy
    // gone, it ends (kChanged is posted).
    class Claim {
    public:
        explicit Claim(PaidItem item) : item_(std::move(item)) {}
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        const PaidItem& item() const { return item_; }

    private:
        PaidItem item_;
    };

    // The claim of `item`'s payment; none while another of it is under way
    // or its paid notice waits for the server.
    static std::shared_ptr<Claim> claim(const PaidItem& item);
    static State ofFee(const std::string& proCode, const std::string& stuCode);
    static State ofOrder(const std::string& orderNum, const std::string& orderCode);
    // Posts kChanged for `item`.
    static void changed(const PaidItem& item, bool paid = false);
    // The item a kChanged notification is about; null for any other.
    static const PaidItem* itemOf(const platform::Notification& n) { return n.info<PaidItem>("item"); }
    static bool paidIn(const platform::Notification& n) {
        auto paid = n.info<bool>("paid");
        return paid && *paid;
    }
    // Tests: forgets every claim (the claims held stay harmless).
    static void reset();
};

/*
 * Keeps one process-wide list of the live Claims, by raw pointer. claim() adds a new Claim and
 * posts kChanged, and the Claim's destructor removes it and posts kChanged again. ofFee and
 * ofOrder check that list before asking PaymentNotices, so a held claim reads as Paying even when
 * a notice also waits. reset() only empties the list.
 */
#include "shop/PaymentsUnderway.h"

#include <algorithm>
#include <vector>

#include "shop/PaymentNotices.h"

namespace {

// The claims held now; never destroyed, so a claim that outlives the
// program's statics still finds it.
std::vector<const PaymentsUnderway::Claim*>& held() {
    static auto* claims = new std::vector<const PaymentsUnderway::Claim*>();
    return *claims;
}

bool heldFor(const PaidItem& item) {
    return std::any_of(held().begin(), held().end(), [&](const PaymentsUnderway::Claim* c) {
        // An order item's code is tried as both number and code, so an item "A1" matches a held
        // order whose code is "A1".
        return item.isOrder ? c->item().isOrderOf(item.first, item.first) : c->item() == item;
    });
}

}  // namespace

PaymentsUnderway::Claim::~Claim() {
    auto& claims = held();
    auto it = std::find(claims.begin(), claims.end(), this);
    // A claim made before reset() is off the list, so it ends without posting kChanged.
    if (it == claims.end()) return;  // forgotten by reset()
    claims.erase(it);
    changed(item_);
}

std::shared_ptr<PaymentsUnderway::Claim> PaymentsUnderway::claim(const PaidItem& item) {
    const State state = item.isOrder ? ofOrder(item.first, item.first) : ofFee(item.first, item.second);
    // Both Paying and Awaiting refuse the claim: the caller gets null and must start no payment.
    if (state != State::None) return nullptr;
    auto claim = std::make_shared<Claim>(item);
    held().push_back(claim.get());
    changed(item);
    return claim;
}

PaymentsUnderway::State PaymentsUnderway::ofFee(const std::string& proCode, const std::string& stuCode) {
    if (heldFor(PaidItem::fee(proCode, stuCode))) return State::Paying;
    return PaymentNotices::awaitsFee(proCode, stuCode) ? State::Awaiting : State::None;
}

PaymentsUnderway::State PaymentsUnderway::ofOrder(const std::string& orderNum, const std::string& orderCode) {
    for (const auto* c : held())
        if (c->item().isOrderOf(orderNum, orderCode)) return State::Paying;
    return PaymentNotices::awaitsOrder(orderNum, orderCode) ? State::Awaiting : State::None;
}

void PaymentsUnderway::changed(const PaidItem& item, bool paid) {
    platform::NotificationCenter::defaultCenter().post(kChanged, {}, {{"item", item}, {"paid", paid}});
}

void PaymentsUnderway::reset() {
    held().clear();
}

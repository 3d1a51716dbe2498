#include "shop/PaymentNotices.h"

#include <algorithm>
#include <any>
#include <set>

#include "common/ServerOperations.h"
#include "common/SignedInSession.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/services/CardPayment.h"
#include "platform/ui/ViewController.h"
#include "shop/OrderListViewController.h"
#include "shop/ShopOperations.h"
#include "shop/detail/ShopUi.h"

using platform::Json;

namespace {

constexpr const char* kKey = "PendingPaymentNotices";
constexpr const char* kRefusedKey = "RefusedPaymentNotices";
constexpr const char* kOrdersKey = "PaymentNoticeOrders";

std::set<std::string>& inFlight() {
    static std::set<std::string> texts;
    return texts;
}

std::vector<std::string> kept() {
    std::vector<std::string> out;
    Json stored = platform::UserDefaults::standard().objectForKey(kKey);
    if (stored.is_array())
        for (const auto& e : stored)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

void store(const std::vector<std::string>& texts) {
    auto& defaults = platform::UserDefaults::standard();
    if (texts.empty()) {
        defaults.removeObjectForKey(kKey);
    } else {
        Json list = Json::array();
        for (const auto& t : texts) list.push_back(t);
        defaults.setObject(kKey, list);
    }
    defaults.synchronize();
}

// A record kept per notice, by the notice's JSON, under `key`.
Json byNotice(const char* key) {
    Json stored = platform::UserDefaults::standard().objectForKey(key);
    return stored.is_object() ? stored : Json::object();
}

void storeByNotice(const char* key, const Json& records) {
    auto& defaults = platform::UserDefaults::standard();
    if (records.empty())
        defaults.removeObjectForKey(key);
    else
        defaults.setObject(key, records);
    defaults.synchronize();
}

// The server's message for each refused notice.
Json refusals() {
    return byNotice(kRefusedKey);
}

std::string refusalOf(const std::string& text) {
    return platform::jString(refusals(), text);
}

void setRefusal(const std::string& text, const std::string& message) {
    Json records = refusals();
    records[text] = message;
    storeByNotice(kRefusedKey, records);
}

// The order's own code of each kept order notice.
Json orderCodes() {
    return byNotice(kOrdersKey);
}

void forget(const std::string& text) {
    auto texts = kept();
    texts.erase(std::remove(texts.begin(), texts.end(), text), texts.end());
    store(texts);
    for (const char* key : {kRefusedKey, kOrdersKey}) {
        Json records = byNotice(key);
        if (records.erase(text)) storeByNotice(key, records);
    }
}

const ServerOperation* operationOf(const std::string& requestType) {
    if (requestType == op::PAYORDERNOTICE::operation.requestType) return &op::PAYORDERNOTICE::operation;
    if (requestType == op::PAYNOTICE::operation.requestType) return &op::PAYNOTICE::operation;
    return nullptr;
}

bool isNotice(const ServerOperation& operation) {
    return &operation == &op::PAYORDERNOTICE::operation || &operation == &op::PAYNOTICE::operation;
}

// The list that shows what a notice of `operation` changes reloads on this.
const char* listNotification(const ServerOperation& operation) {
    return &operation == &op::PAYNOTICE::operation ? PaymentNotices::kPayPost : OrderListViewController::kOrderStatus;
}

// The fee or order a kept notice pays: an order by the code it was paid
// for, or, kept without one, by the notice's number.
PaidItem itemOf(const std::string& text, const Json& json) {
    if (platform::jString(json, "requestType") == op::PAYNOTICE::operation.requestType)
        return PaidItem::fee(platform::jString(json, "proCode"), platform::jString(json, "stuCode"));
    std::string code = platform::jString(orderCodes(), text);
    return PaidItem::order(code.empty() ? platform::jString(json, "orderNum") : code);
}

void tellChanged(const std::string& text, bool paid) {
    if (auto json = platform::parseJson(text)) PaymentsUnderway::changed(itemOf(text, *json), paid);
}

std::string signedInParent() {
    return SignedInSession::shared()->parentCode();
}

// The kept notices of the signed-in parent, parsed.
std::vector<std::pair<std::string, Json>> keptOfParent() {
    std::vector<std::pair<std::string, Json>> out;
    const std::string parent = signedInParent();
    if (parent.empty()) return out;
    for (auto& text : kept()) {
        auto json = platform::parseJson(text);
        if (json && platform::jString(*json, "parentCode") == parent) out.emplace_back(std::move(text), *json);
    }
    return out;
}

void post(const std::string& text, PaymentNotices::Done done) {
    auto notice = ServerRequests::restored(text, {&op::PAYORDERNOTICE::operation, &op::PAYNOTICE::operation});
    if (!notice.operation()) {
        // Not a notice this version sends: nothing can send it, so it goes.
        forget(text);
        if (done) done({PaymentNotices::Outcome::Refused, ""});
        return;
    }
    inFlight().insert(text);
    ServerRequests::send(notice, [text, done](const ServerReply& reply) {
        inFlight().erase(text);
        PaymentNotices::Answer answer{PaymentNotices::Outcome::Kept, ""};
        if (reply.succeeded()) {
            forget(text);
            answer.outcome = PaymentNotices::Outcome::Accepted;
        } else if (reply.refused() && !reply.message.empty()) {
            // A busy server and a final answer read alike, and the money is
            // taken: kept, with the server's message for its order or fee.
            setRefusal(text, reply.message);
            platform::log("PaymentNotices: refused (" + reply.message + "), kept: " + text);
            answer = {PaymentNotices::Outcome::Refused, reply.message};
        } else {
            platform::log("PaymentNotices: kept for later: " + text);
        }
        tellChanged(text, answer.outcome == PaymentNotices::Outcome::Accepted);
        if (done) done(answer);
    });
}

// A kept notice accepted on a later send: the list that shows it reloads.
void postResent(const std::string& text, PaymentNotices::Done done = {}) {
    auto json = platform::parseJson(text);
    const ServerOperation* operation = json ? operationOf(platform::jString(*json, "requestType")) : nullptr;
    post(text, [operation, done = std::move(done)](const PaymentNotices::Answer& answer) {
        if (answer.outcome == PaymentNotices::Outcome::Accepted && operation)
            platform::NotificationCenter::defaultCenter().post(listNotification(*operation), std::any());
        if (done) done(answer);
    });
}

// Sends the signed-in parent's kept notices that `which` picks and that are
// not on their way.
template <class Pick>
void resendWhere(Pick which, const PaymentNotices::Done& done = {}) {
    for (const auto& [text, json] : keptOfParent())
        if (!inFlight().count(text) && which(text, json)) postResent(text, done);
}

// Whether the kept notice `text` is of the order with `orderNum` and
// `orderCode`: by the order's own code it was paid for, or, for a notice kept
// without one, by its number.
bool ofOrder(const std::string& text, const Json& json, const std::string& orderNum, const std::string& orderCode) {
    if (platform::jString(json, "requestType") != op::PAYORDERNOTICE::operation.requestType) return false;
    return itemOf(text, json).isOrderOf(orderNum, orderCode);
}

bool ofFee(const Json& json, const std::string& proCode, const std::string& stuCode) {
    return platform::jString(json, "requestType") == op::PAYNOTICE::operation.requestType &&
           platform::jString(json, "proCode") == proCode && platform::jString(json, "stuCode") == stuCode;
}

// Any reply of the server (other than a notice's own) sends the kept
// notices again; a sign-in sends the refused ones too.
[[maybe_unused]] const bool listening = [] {
    ServerRequests::addAnswerListener([](const ServerOperation& operation) {
        if (&operation == &op::PARENTLOGIN::operation)
            PaymentNotices::resendAtSignIn();
        else if (!isNotice(operation))
            PaymentNotices::resendPending();
    });
    return true;
}();

// The payment the plug-in waits on; it gets the result before any screen.
class HandOff : public platform::CardPaymentResultReceiver {
public:
    explicit HandOff(PaymentNotices::Payment p) : payment(std::move(p)) {}
    PaymentNotices::Payment payment;
    void paymentResult(const std::string& result) override;
};

std::shared_ptr<HandOff>& waiting() {
    static std::shared_ptr<HandOff> handOff;
    return handOff;
}

void HandOff::paymentResult(const std::string& result) {
    auto self = waiting();  // this payment stays while it is handled
    if (self.get() == this) waiting().reset();
    auto& p = payment;
    auto receiver = p.receiver.lock();
    if (shopdetail::outcomeOf(result) == shopdetail::PaymentOutcome::Paid) {
        const ServerOperation& operation = *p.notice.operation();
        const bool screenGone = !receiver;
        PaymentNotices::send(
            p.notice,
            [done = p.noticeDone, postsPayPost = p.postsPayPost, sender = p.sender, &operation,
             screenGone](const PaymentNotices::Answer& answer) {
                // Said where the parent reads it after the success alert.
                shopdetail::tellPaidNoticeAnswer(answer);
                if (done) done(answer);
                auto& center = platform::NotificationCenter::defaultCenter();
                if (postsPayPost) center.post(PaymentNotices::kPayPost, std::any(sender));
                const char* list = listNotification(operation);
                if (screenGone && answer.outcome == PaymentNotices::Outcome::Accepted &&
                    !(postsPayPost && list == PaymentNotices::kPayPost))
                    center.post(list, std::any());
            },
            p.orderCode);
    } else if (p.postsPayPost) {
        platform::NotificationCenter::defaultCenter().post(PaymentNotices::kPayPost, std::any(p.sender));
    }
    // Kept after a success, its fee or order awaits the server now.
    p.claim.reset();
    if (receiver)
        receiver->paymentResult(result);
    else
        shopdetail::showPaymentResult(result, {});
}

}  // namespace

bool PaymentNotices::startPayment(Payment payment) {
    auto& card = platform::CardPayment::shared();
    if (card.isWaiting() && waiting()) return false;
    auto handOff = std::make_shared<HandOff>(std::move(payment));
    waiting() = handOff;
    const auto& p = handOff->payment;
    card.startPay(p.tn, p.mode, p.screen, std::weak_ptr<platform::CardPaymentResultReceiver>(handOff));
    return true;
}

void PaymentNotices::send(const ServerRequest<>& notice, Done done, const std::string& orderCode) {
    const std::string& text = notice.packet();
    if (!orderCode.empty()) {
        // Before the notice itself: a notice kept is never without its order.
        Json codes = orderCodes();
        codes[text] = orderCode;
        storeByNotice(kOrdersKey, codes);
    }
    auto texts = kept();
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
        texts.push_back(text);
        store(texts);
        tellChanged(text, false);
    }
    const Json refused = refusals();
    resendWhere([&](const std::string& other, const Json&) { return other != text && !refused.contains(other); });
    if (!inFlight().count(text))
        post(text, std::move(done));
    else if (done)
        done({Outcome::Kept, ""});  // already on its way
}

void PaymentNotices::resendPending() {
    const Json refused = refusals();
    resendWhere([&](const std::string& text, const Json&) { return !refused.contains(text); });
}

void PaymentNotices::resendAtSignIn() {
    resendWhere([](const std::string&, const Json&) { return true; });
}

void PaymentNotices::resendOrder(const std::string& orderNum, const std::string& orderCode, Done done) {
    resendWhere([&](const std::string& text, const Json& json) { return ofOrder(text, json, orderNum, orderCode); },
                done);
}

void PaymentNotices::resendFee(const std::string& proCode, const std::string& stuCode, Done done) {
    resendWhere([&](const std::string&, const Json& json) { return ofFee(json, proCode, stuCode); }, done);
}

std::string PaymentNotices::refusalOfOrder(const std::string& orderNum, const std::string& orderCode) {
    for (const auto& [text, json] : keptOfParent())
        if (ofOrder(text, json, orderNum, orderCode))
            if (auto message = refusalOf(text); !message.empty()) return message;
    return {};
}

std::string PaymentNotices::refusalOfFee(const std::string& proCode, const std::string& stuCode) {
    for (const auto& [text, json] : keptOfParent())
        if (ofFee(json, proCode, stuCode))
            if (auto message = refusalOf(text); !message.empty()) return message;
    return {};
}

std::vector<std::string> PaymentNotices::pending() {
    return kept();
}

bool PaymentNotices::awaitsOrder(const std::string& orderNum, const std::string& orderCode) {
    for (const auto& [text, json] : keptOfParent())
        if (ofOrder(text, json, orderNum, orderCode)) return true;
    return false;
}

bool PaymentNotices::awaitsFee(const std::string& proCode, const std::string& stuCode) {
    for (const auto& [text, json] : keptOfParent())
        if (ofFee(json, proCode, stuCode)) return true;
    return false;
}

void PaymentNotices::resetInFlight() {
    inFlight().clear();
    waiting().reset();
    PaymentsUnderway::reset();
}

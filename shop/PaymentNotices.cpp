#include "shop/PaymentNotices.h"

#include <algorithm>
#include <set>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "shop/ShopOperations.h"

using platform::Json;

namespace {

constexpr const char* kKey = "PendingPaymentNotices";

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

const ServerOperation* operationOf(const std::string& requestType) {
    if (requestType == op::PAYORDERNOTICE::operation.requestType) return &op::PAYORDERNOTICE::operation;
    if (requestType == op::PAYNOTICE::operation.requestType) return &op::PAYNOTICE::operation;
    return nullptr;
}

void post(const std::string& text, std::function<void(bool)> done) {
    auto json = platform::parseJson(text);
    const ServerOperation* operation = json ? operationOf(platform::jString(*json, "requestType")) : nullptr;
    if (!operation) {
        // Not a notice this version sends: nothing can send it, so it goes.
        auto texts = kept();
        texts.erase(std::remove(texts.begin(), texts.end(), text), texts.end());
        store(texts);
        if (done) done(false);
        return;
    }
    inFlight().insert(text);
    ServerRequests::send(ServerRequest{operation, *json}, [text, done](const ServerReply& reply) {
        inFlight().erase(text);
        if (reply.succeeded()) {
            auto texts = kept();
            texts.erase(std::remove(texts.begin(), texts.end(), text), texts.end());
            store(texts);
        } else {
            platform::log("PaymentNotices: kept for later: " + text);
        }
        if (done) done(reply.succeeded());
    });
}

}  // namespace

void PaymentNotices::send(const ServerRequest& request, std::function<void(bool)> done) {
    const std::string text = platform::toJsonText(request.json);
    auto texts = kept();
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
        texts.push_back(text);
        store(texts);
    }
    for (const auto& other : texts)
        if (other != text && !inFlight().count(other)) post(other, {});
    post(text, std::move(done));
}

void PaymentNotices::resendPending() {
    for (const auto& text : kept())
        if (!inFlight().count(text)) post(text, {});
}

std::vector<std::string> PaymentNotices::pending() {
    return kept();
}

void PaymentNotices::resetInFlight() {
    inFlight().clear();
}

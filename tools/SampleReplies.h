// The sample back end's reply shapes ("RETURN_CODE" and "RETURN_MSG" with
// the reply's other members after them) and what its parts share: a
// request's fields and page, a page of rows, the time as the server writes
// it, and the installation of a part's handlers.
//
// Thread contract: the functions keep no state; `Handlers` is used while a
// part installs itself, before the peer starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "support/AppServerPeer.h"

namespace sample {

inline testsupport::PeerReply answer(const std::string& code, const std::string& msg,
                                     platform::Json extra = platform::Json::object()) {
    platform::Json r = platform::Json::object();
    r["RETURN_CODE"] = code;
    r["RETURN_MSG"] = msg;
    for (auto& [k, v] : extra.items()) r[k] = v;
    return testsupport::PeerReply::json(r);
}

// The success every operation of the sample school answers with.
inline testsupport::PeerReply ok(platform::Json extra = platform::Json::object()) {
    return answer("00", "操作成功", std::move(extra));
}

// The text of the request's `key` ("" when the request has no JSON or no such text).
inline std::string field(const testsupport::PeerRequest& r, std::string_view key) {
    return r.json ? platform::jString(*r.json, key) : std::string();
}

// The page the request asks for under `key`: "1" (text) or 2, 3… (numbers);
// anything else is page 1.
inline std::size_t pageNumber(const testsupport::PeerRequest& r, const char* key = "pageNumber") {
    std::int64_t n = r.json && r.json->contains(key) ? platform::asInt((*r.json)[key]) : 1;
    return n < 1 ? 1 : static_cast<std::size_t>(n);
}

// The rows of a page of the sample school.
inline constexpr std::size_t kPageSize = 10;

// Page `number` (from 1) of `all`.
inline platform::Json page(const std::vector<platform::Json>& all, std::size_t number) {
    platform::Json out = platform::Json::array();
    for (std::size_t i = (number - 1) * kPageSize; i < all.size() && i < number * kPageSize; ++i) out.push_back(all[i]);
    return out;
}

// The time `days` from now (the clock's), as the server writes it.
inline std::string timeText(double days = 0) {
    return platform::formatDate(platform::clock().now() + days * 24 * 3600, "yyyy-MM-dd HH:mm:ss");
}

// Answers request types on `peer` with member functions of `owner`:
// `Handlers<SampleShop> on{peer, this}; on("SAVEPORDER", &SampleShop::saveOrder);`.
template <class Owner>
class Handlers {
public:
    Handlers(testsupport::AppServerPeer& peer, Owner* owner) : peer_(peer), owner_(owner) {}
    void operator()(const char* type, testsupport::PeerReply (Owner::*fn)(const testsupport::PeerRequest&)) const {
        peer_.setHandler(type, [owner = owner_, fn](const testsupport::PeerRequest& r) { return (owner->*fn)(r); });
    }

private:
    testsupport::AppServerPeer& peer_;
    Owner* owner_;
};

}  // namespace sample

// The sample back end's reply shapes: "RETURN_CODE" and "RETURN_MSG" with
// the reply's other members after them.
#pragma once

#include <string>
#include <utility>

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

}  // namespace sample

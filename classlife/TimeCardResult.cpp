/*
 * Builds the attendance-punch reply model: the field table fills the return code and message, and
 * the decoder adds the punch list only for a successful reply.
 */
#include "classlife/TimeCardResult.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
const ModelField<TimeCardResult> kTimeCardResultFields[] = {
    {"RETURN_CODE", &TimeCardResult::returnCode},
    {"RETURN_MSG", &TimeCardResult::returnMsg},
};
}  // namespace

FieldTable<TimeCardResult> TimeCardResult::fields() {
    return kTimeCardResultFields;
}

std::shared_ptr<TimeCardResult> TimeCardResult::timeCardResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<TimeCardResult>();
    readFields(*r, dict);
    // A failed reply leaves timeCards unset, so callers can tell "no list" apart from an empty
    // array.
    if (r->returnCode != "00") return r;
    const platform::Json& result = platform::jObject(dict, "RESULT");
    auto it = result.find("dateTime");
    if (it == result.end() || !it->is_array()) return r;
    std::vector<std::string> cards;
    for (const auto& punch : *it) {
        if (punch.is_string() || punch.is_number()) cards.push_back(platform::asString(punch));
    }
    r->timeCards = std::move(cards);
    return r;
}

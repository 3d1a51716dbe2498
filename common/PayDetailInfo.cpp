/*
 * Decodes the "FINDPAYPROJECTDETAILS" reply into a fee project and its nested records. The table
 * for each model lists the server key and the member of each text field, and readFields fills the
 * members from it, so adding a field takes one entry and one member. payDetailInfoResultWithDict
 * reads the project's own fields first. It then reads the "account" object and the "options",
 * "merchantCodes" and "payRefunds" arrays through the same per-record reader. of() first requires
 * the reply's "RESULT" to be an object.
 */
#include "common/PayDetailInfo.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

using platform::Json;

namespace {

// Builds one nested record; a value that is not an object gives a default record whose texts are
// all empty, so a missing "account" still yields an Account.
template <class M>
M readPayDetailValue(const Json& dict) {
    M m;
    if (dict.is_object()) readFields(m, dict);
    return m;
}

// Entry names must match the server's keys exactly, case included: "isvalid" here, but "isValid"
// in the account and merchant tables.
const ModelField<Option> kOptionFields[] = {
    {"optName", &Option::optName}, {"optCode", &Option::optCode}, {"amount", &Option::amount},
    {"prjCode", &Option::prjCode}, {"optId", &Option::optId},     {"isvalid", &Option::isvalid},
};

const ModelField<Account> kAccountFields[] = {
    {"accCode", &Account::accCode}, {"orgType", &Account::orgType}, {"createTime", &Account::createTime},
    {"accName", &Account::accName}, {"orgCode", &Account::orgCode}, {"isValid", &Account::isValid},
    {"accId", &Account::accId},
};

const ModelField<MerchantCode> kMerchantCodeFields[] = {
    {"accType", &MerchantCode::accType},       {"accCode", &MerchantCode::accCode},
    {"createTime", &MerchantCode::createTime}, {"mchntCodeId", &MerchantCode::mchntCodeId},
    {"accNote", &MerchantCode::accNote},       {"accName", &MerchantCode::accName},
    {"isValid", &MerchantCode::isValid},       {"merchantCode", &MerchantCode::merchantCode},
};

const ModelField<PayRefund> kPayRefundFields[] = {
    {"refStates", &PayRefund::refStates},   {"amount", &PayRefund::amount},
    {"refTime", &PayRefund::refTime},       {"stuCode", &PayRefund::stuCode},
    {"createTime", &PayRefund::createTime}, {"refOrderNum", &PayRefund::refOrderNum},
    {"prjCode", &PayRefund::prjCode},       {"refId", &PayRefund::refId},
    {"orderNum", &PayRefund::orderNum},     {"refCode", &PayRefund::refCode},
    {"creater", &PayRefund::creater},       {"createrType", &PayRefund::createrType},
};

const ModelField<PayDetailInfoResult> kPayDetailFields[] = {
    {"accCode", &PayDetailInfoResult::accCode},
    {"createTime", &PayDetailInfoResult::createTime},
    {"tchName", &PayDetailInfoResult::tchName},
    {"accepter", &PayDetailInfoResult::accepter},
    {"prjCode", &PayDetailInfoResult::prjCode},
    {"endTime", &PayDetailInfoResult::endTime},
    {"payTime", &PayDetailInfoResult::payTime},
    {"isvalid", &PayDetailInfoResult::isvalid},
    {"amount", &PayDetailInfoResult::amount},
    {"startTime", &PayDetailInfoResult::startTime},
    {"prjId", &PayDetailInfoResult::prjId},
    {"tchCode", &PayDetailInfoResult::tchCode},
    {"isaccept", &PayDetailInfoResult::isaccept},
    {"isagree", &PayDetailInfoResult::isagree},
    {"ismust", &PayDetailInfoResult::ismust},
    {"prjDesc", &PayDetailInfoResult::prjDesc},
    {"orderState", &PayDetailInfoResult::orderState},
    {"orderNum", &PayDetailInfoResult::orderNum},
    {"schCode", &PayDetailInfoResult::schCode},
    {"stateDepict", &PayDetailInfoResult::stateDepict},
    {"accepterTime", &PayDetailInfoResult::accepterTime},
    {"prjName", &PayDetailInfoResult::prjName},
    {"isrefund", &PayDetailInfoResult::isrefund},
    {"payRange", &PayDetailInfoResult::payRange},
};

}  // namespace

FieldTable<Option> Option::fields() {
    return kOptionFields;
}
FieldTable<Account> Account::fields() {
    return kAccountFields;
}
FieldTable<MerchantCode> MerchantCode::fields() {
    return kMerchantCodeFields;
}
FieldTable<PayRefund> PayRefund::fields() {
    return kPayRefundFields;
}
FieldTable<PayDetailInfoResult> PayDetailInfoResult::fields() {
    return kPayDetailFields;
}

// Never returns null: a dict that is not an object gives a project with empty texts, an empty
// account and empty lists.
std::shared_ptr<PayDetailInfoResult> PayDetailInfoResult::payDetailInfoResultWithDict(const Json& dict) {
    auto p = std::make_shared<PayDetailInfoResult>();
    if (dict.is_object()) readFields(*p, dict);
    p->account = readPayDetailValue<Account>(platform::jObject(dict, "account"));
    // decodeObjects drops array elements that are not objects, so a list can be shorter than the
    // server's array.
    p->options = decodeObjects(platform::jArray(dict, "options"), readPayDetailValue<Option>);
    p->merchantCodes = decodeObjects(platform::jArray(dict, "merchantCodes"), readPayDetailValue<MerchantCode>);
    p->payRefunds = decodeObjects(platform::jArray(dict, "payRefunds"), readPayDetailValue<PayRefund>);
    return p;
}

std::shared_ptr<PayDetailInfoResult> PayDetailInfoResult::of(const Json& reply) {
    // Unlike payDetailInfoResultWithDict, this returns null rather than an empty project when
    // "RESULT" is missing or not an object, so callers can tell a useless reply apart.
    if (!reply.is_object()) return nullptr;
    auto result = reply.find("RESULT");
    if (result == reply.end() || !result->is_object()) return nullptr;
    return payDetailInfoResultWithDict(*result);
}

std::string PayDetailInfoResult::cardMerchantCode() const {
    std::string code;
    // Each match overwrites the last, so the last qualifying account wins: with valid "YL"
    // accounts "A" and then "B", the result is "B". An "isValid" of "" still counts.
    for (const auto& m : merchantCodes)
        if (m.accType == "YL" && m.isValid != "N" && !m.merchantCode.empty()) code = m.merchantCode;
    return code;
}

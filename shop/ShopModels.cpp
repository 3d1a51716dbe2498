/*
 * Builds the shop's and the fee screens' reply models from JSON replies. readModel makes a default
 * model and fills its plain fields through readFields and the type's table, but only when given an
 * object. resultOf and member hand back a shared empty Json for a missing key or a non-object, so
 * chains like member(resultOf(reply), "merchants") never fail and simply reach decodeObjects with
 * an empty value. Money fields and nested lists are not in the tables, so each WithDict reader
 * sets them after readModel.
 */
#include "shop/ShopModels.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

using platform::Json;

namespace {

// Null, arrays, strings and numbers are not read, so the caller still gets a model, with every
// field default-constructed.
template <class M>
std::shared_ptr<M> readModel(const Json& dict) {
    auto m = std::make_shared<M>();
    if (dict.is_object()) readFields(*m, dict);
    return m;
}

// Returns a reference, either to the reply's own "RESULT" or to the function-local static `none`,
// so the result outlives the call and is never copied. For example, {"RESULT": [..]} gives that
// array, while [1,2] or {} gives `none`.
const Json& resultOf(const Json& reply) {
    static const Json none;
    if (!reply.is_object()) return none;
    auto it = reply.find("RESULT");
    return it == reply.end() ? none : *it;
}

// Same fallback as resultOf, for any key. A non-object parent, including `none` itself, gives
// `none`, so a missing level anywhere in a chain ends in an empty Json.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// Maps each JSON key to the text member it fills. "sort" and "isValid" are kept as text here too.
const ModelField<Service> kServiceFields[] = {
    {"createTime", &Service::createTime},
    {"categoryName", &Service::categoryName},
    {"sort", &Service::sort},
    {"categoryId", &Service::categoryId},
    {"categoryCode", &Service::categoryCode},
    {"categoryImg", &Service::categoryImg},
    {"isValid", &Service::isValid},
};

// commPrice is not listed; it is Money, and commditieWithDict reads it from "commPrice" itself.
const ModelField<Commodity> kCommodityFields[] = {
    {"commImg", &Commodity::commImg},   {"commCode", &Commodity::commCode}, {"commType", &Commodity::commType},
    {"commName", &Commodity::commName}, {"surplus", &Commodity::surplus},   {"commBrief", &Commodity::commBrief},
};

const ModelField<Merchant> kMerchantFields[] = {
    {"mchntBrief", &Merchant::mchntBrief},
    {"mchntCode", &Merchant::mchntCode},
    {"contactPhone", &Merchant::contactPhone},
    {"sort", &Merchant::sort},
    {"mobilePhone", &Merchant::mobilePhone},
    {"mchntLogo", &Merchant::mchntLogo},
    {"mchntName", &Merchant::mchntName},
    {"mchntAddr", &Merchant::mchntAddr},
    {"createTime", &Merchant::createTime},
    {"mchntId", &Merchant::mchntId},
    {"mchntIntroduce", &Merchant::mchntIntroduce},
    {"categoryCode", &Merchant::categoryCode},
    {"password", &Merchant::password},
    {"categoryName", &Merchant::categoryName},
    {"categoryImg", &Merchant::categoryImg},
    {"isValid", &Merchant::isValid},
};

const ModelField<Specification> kSpecificationFields[] = {
    {"createTime", &Specification::createTime}, {"specifNote", &Specification::specifNote},
    {"commCode", &Specification::commCode},     {"specifSurplus", &Specification::specifSurplus},
    {"specifId", &Specification::specifId},     {"specifCode", &Specification::specifCode},
};

const ModelField<CommodityDetail> kCommodityDetailFields[] = {
    {"createTime", &CommodityDetail::createTime},
    {"reviewTime", &CommodityDetail::reviewTime},
    {"commType", &CommodityDetail::commType},
    {"commNote", &CommodityDetail::commNote},
    {"brokerage", &CommodityDetail::brokerage},
    {"discountPrice", &CommodityDetail::discountPrice},
    {"mchntLogo", &CommodityDetail::mchntLogo},
    {"commImg", &CommodityDetail::commImg},
    {"mchntCode", &CommodityDetail::mchntCode},
    {"commCode", &CommodityDetail::commCode},
    {"commId", &CommodityDetail::commId},
    {"commName", &CommodityDetail::commName},
    {"mchntName", &CommodityDetail::mchntName},
    {"surplus", &CommodityDetail::surplus},
    {"commIntroduce", &CommodityDetail::commIntroduce},
    {"isValid", &CommodityDetail::isValid},
    {"commBrief", &CommodityDetail::commBrief},
    {"reviewState", &CommodityDetail::reviewState},
    {"mchntBrief", &CommodityDetail::mchntBrief},
};

// OrderResult is read straight from the reply's "RESULT" object (see orderResultWithDict), not
// from a list element.
const ModelField<OrderResult> kOrderResultFields[] = {
    {"tn", &OrderResult::tn},
    {"mode", &OrderResult::mode},
    {"orderNum", &OrderResult::orderNum},
    {"orderCode", &OrderResult::orderCode},
};

const ModelField<OrderComm> kOrderCommFields[] = {
    {"commImg", &OrderComm::commImg},
    {"orderCommId", &OrderComm::orderCommId},
    {"orderCommCode", &OrderComm::orderCommCode},
    {"buyCount", &OrderComm::buyCount},
    {"orderCode", &OrderComm::orderCode},
    {"commCode", &OrderComm::commCode},
    {"specifCode", &OrderComm::specifCode},
    {"normsStorage", &OrderComm::normsStorage},
    {"commName", &OrderComm::commName},
};

// amount and orderComms are left out; payOrderWithDict fills them after the table is applied.
const ModelField<PayOrder> kPayOrderFields[] = {
    {"receiptAddress", &PayOrder::receiptAddress},
    {"paymentMode", &PayOrder::paymentMode},
    {"createTime", &PayOrder::createTime},
    {"orderCode", &PayOrder::orderCode},
    {"orderDesc", &PayOrder::orderDesc},
    {"deliveryState", &PayOrder::deliveryState},
    {"expressWay", &PayOrder::expressWay},
    {"memberType", &PayOrder::memberType},
    {"payTime", &PayOrder::payTime},
    {"contactsName", &PayOrder::contactsName},
    {"contactsPhone", &PayOrder::contactsPhone},
    {"balanceAmount", &PayOrder::balanceAmount},
    {"totalAmount", &PayOrder::totalAmount},
    {"mchntPayCode", &PayOrder::mchntPayCode},
    {"deliveryNum", &PayOrder::deliveryNum},
    {"orderId", &PayOrder::orderId},
    {"memberCode", &PayOrder::memberCode},
    {"parentName", &PayOrder::parentName},
    {"orderState", &PayOrder::orderState},
    {"cancelTime", &PayOrder::cancelTime},
    {"orderType", &PayOrder::orderType},
    {"orderNum", &PayOrder::orderNum},
    {"stateDepict", &PayOrder::stateDepict},
    {"mchntCode", &PayOrder::mchntCode},
    {"mchntName", &PayOrder::mchntName},
};

// Unlike PayOrder, "amount" is a table entry here, so a fee amount stays the server's text rather
// than Money.
const ModelField<Payment> kPaymentFields[] = {
    {"prjName", &Payment::prjName},       {"ismust", &Payment::ismust},           {"prjDesc", &Payment::prjDesc},
    {"isagree", &Payment::isagree},       {"amount", &Payment::amount},           {"createTime", &Payment::createTime},
    {"startTime", &Payment::startTime},   {"endTime", &Payment::endTime},         {"prjCode", &Payment::prjCode},
    {"orderState", &Payment::orderState}, {"orgCode", &Payment::orgCode},         {"orgType", &Payment::orgType},
    {"pageSize", &Payment::pageSize},     {"pageNumber", &Payment::pageNumber},   {"totalPage", &Payment::totalPage},
    {"totalRow", &Payment::totalRow},     {"stateDepict", &Payment::stateDepict},
};

}  // namespace

// Each fields() returns its namespace-local array. These arrays have static storage, so they stay
// alive for as long as any FieldTable refers to them.
FieldTable<Service> Service::fields() {
    return kServiceFields;
}
FieldTable<Commodity> Commodity::fields() {
    return kCommodityFields;
}
FieldTable<Merchant> Merchant::fields() {
    return kMerchantFields;
}
FieldTable<Specification> Specification::fields() {
    return kSpecificationFields;
}
FieldTable<CommodityDetail> CommodityDetail::fields() {
    return kCommodityDetailFields;
}
FieldTable<OrderResult> OrderResult::fields() {
    return kOrderResultFields;
}
FieldTable<OrderComm> OrderComm::fields() {
    return kOrderCommFields;
}
FieldTable<PayOrder> PayOrder::fields() {
    return kPayOrderFields;
}
FieldTable<Payment> Payment::fields() {
    return kPaymentFields;
}

std::shared_ptr<Service> Service::serviceWithDict(const Json& dict) {
    return readModel<Service>(dict);
}

// The categories are "RESULT" itself, not a member of it as with the other lists.
std::vector<std::shared_ptr<Service>> Service::listOf(const Json& reply) {
    return decodeObjects(resultOf(reply), &Service::serviceWithDict);
}

std::shared_ptr<Commodity> Commodity::commditieWithDict(const Json& dict) {
    // The price is read even when `dict` is not an object; in that case member gives `none` to
    // Money::fromJson.
    auto c = readModel<Commodity>(dict);
    c->commPrice = Money::fromJson(member(dict, "commPrice"));
    return c;
}

std::vector<std::shared_ptr<Commodity>> Commodity::listOf(const Json& reply) {
    // The key "commdities" is spelled as the server sends it.
    return decodeObjects(member(resultOf(reply), "commdities"), &Commodity::commditieWithDict);
}

std::shared_ptr<Merchant> Merchant::merchantWithDict(const Json& dict) {
    return readModel<Merchant>(dict);
}

std::vector<std::shared_ptr<Merchant>> Merchant::listOf(const Json& reply) {
    return decodeObjects(member(resultOf(reply), "merchants"), &Merchant::merchantWithDict);
}

// A reply without "merchant" still gives a Merchant with empty fields, never a null pointer,
// because merchantWithDict reads `none` into a fresh model.
MerchantDetailResult MerchantDetailResult::of(const Json& reply) {
    const Json& result = resultOf(reply);
    return {Merchant::merchantWithDict(member(result, "merchant")),
            decodeObjects(member(result, "commdities"), &Commodity::commditieWithDict)};
}

std::shared_ptr<Specification> Specification::specificationWithDict(const Json& dict) {
    auto s = readModel<Specification>(dict);
    s->specifAmount = Money::fromJson(member(dict, "specifAmount"));
    return s;
}

std::shared_ptr<CommodityDetail> CommodityDetail::commodityDetailWithDict(const Json& dict) {
    auto d = readModel<CommodityDetail>(dict);
    d->commPrice = Money::fromJson(member(dict, "commPrice"));
    const Json& pictures = member(dict, "commShowImgs");
    // Only a non-empty string is split. A missing key, a non-string value or "" leaves showImages
    // empty.
    if (pictures.is_string() && !pictures.get_ref<const std::string&>().empty())
        d->showImages = componentsSeparatedByString(pictures.get<std::string>(), ",");
    return d;
}

CommodityDetailResult CommodityDetailResult::of(const Json& reply) {
    const Json& result = resultOf(reply);
    // The specifications keep the order of "specifs" as decodeObjects returns them.
    return {CommodityDetail::commodityDetailWithDict(member(result, "commdity")),
            decodeObjects(member(result, "specifs"), &Specification::specificationWithDict)};
}

// Takes the whole reply, unlike the other WithDict readers, which take one element.
std::shared_ptr<OrderResult> OrderResult::orderResultWithDict(const Json& reply) {
    return readModel<OrderResult>(resultOf(reply));
}

std::shared_ptr<OrderComm> OrderComm::orderCommWithDict(const Json& dict) {
    auto c = readModel<OrderComm>(dict);
    c->unitPrice = Money::fromJson(member(dict, "unitPrice"));
    return c;
}

std::shared_ptr<PayOrder> PayOrder::payOrderWithDict(const Json& dict) {
    auto o = readModel<PayOrder>(dict);
    o->amount = Money::fromJson(member(dict, "amount"));
    // Each order's lines come from that order's own "orderComms" member.
    o->orderComms = decodeObjects(member(dict, "orderComms"), &OrderComm::orderCommWithDict);
    return o;
}

std::vector<std::shared_ptr<PayOrder>> PayOrder::listOf(const Json& reply) {
    return decodeObjects(member(resultOf(reply), "payOrders"), &PayOrder::payOrderWithDict);
}

// Adds up quantityOf for each line's buyCount text into a 64-bit total. For example, lines "2" and
// "3" give 5 when quantityOf reads those texts as 2 and 3; no lines gives 0.
std::int64_t PayOrder::goodsCount() const {
    std::int64_t n = 0;
    for (const auto& line : orderComms) n += quantityOf(line->buyCount);
    return n;
}

// The lines come from the result's top-level "orderComms". payOrder also reads "orderComms" inside
// "order", so the two lists are filled independently and may differ.
OrderDetailResult OrderDetailResult::of(const Json& reply) {
    const Json& result = resultOf(reply);
    return {PayOrder::payOrderWithDict(member(result, "order")), Merchant::merchantWithDict(member(result, "merchant")),
            decodeObjects(member(result, "orderComms"), &OrderComm::orderCommWithDict)};
}

std::shared_ptr<Payment> Payment::paymentWithDict(const Json& dict) {
    return readModel<Payment>(dict);
}

// The notices are "RESULT"."payRecords"; any other shape gives an empty list.
std::vector<std::shared_ptr<Payment>> Payment::listOf(const Json& reply) {
    return decodeObjects(member(resultOf(reply), "payRecords"), &Payment::paymentWithDict);
}

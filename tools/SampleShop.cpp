/*
 * Serves the shop and fee request types from in-memory copies of the sample's "shop" and "fees"
 * objects. install() loads them under mutex_ and registers one member per request type. Each
 * handler locks, finds rows by linear search and replies with copies, so stored rows change only
 * in the order and fee transitions. Orders start as "N": a payment notice sets "P", and cancel,
 * allowed only from "N", sets "C". A fee project records the agree answer in payRecord and becomes
 * "P" when feeNotice finds the number payRecord handed out. nextOrder_ numbers both orders and fee
 * numbers, and nextTransaction_ numbers every "tn".
 */
#include "tools/SampleShop.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "tools/SampleReplies.h"

using platform::asInt;
using platform::jArray;
using platform::jObject;
using platform::Json;
using platform::jString;
using sample::answer;
using sample::ok;
using sample::page;
using sample::pageNumber;
using sample::timeText;
using testsupport::PeerReply;
using testsupport::PeerRequest;

namespace {

// The amount of a request as the server keeps it: two decimals.
std::string amountText(const Json& value) {
    // A JSON number is used as is; other values go through asString and atof, so text that is not
    // a number gives "0.00". Examples: "12.5" becomes "12.50", and 3 becomes "3.00".
    double v = value.is_number() ? value.get<double>() : std::atof(platform::asString(value).c_str());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

}  // namespace

void SampleShop::install(testsupport::AppServerPeer& peer, const Json& sample) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        const Json& shop = jObject(sample, "shop");
        categories_ = jArray(shop, "categories");
        for (const Json& m : jArray(shop, "merchants")) merchants_.push_back(m);
        for (const Json& c : jArray(shop, "goods")) goods_.push_back(c);
        for (const Json& o : jArray(shop, "orders")) orders_.push_back(o);
        // Fees come from the top-level "fees" object, not from "shop", and are keyed by child code
        // with each list kept in sample order.
        for (auto& [child, list] : jObject(sample, "fees").items())
            for (const Json& p : list) fees_[child].push_back(p);
    }
    const sample::Handlers<SampleShop> on{peer, this};
    on("FINDMCHNTCATEGORYLIST", &SampleShop::categories);
    on("FINDMERCHANTLIST", &SampleShop::merchants);
    on("FINDMERCHANTDETAILS", &SampleShop::merchantDetail);
    on("FINDCOMMDITYLIST", &SampleShop::goods);
    on("FINDCOMMDITYDETAILS", &SampleShop::goodsDetail);
    on("SAVEPORDER", &SampleShop::saveOrder);
    on("PAYORDERNOTICE", &SampleShop::orderNotice);
    on("FINDPAYORDERLIST", &SampleShop::orders);
    on("FINDORDERDETAILS", &SampleShop::orderDetail);
    on("CANCLEORDER", &SampleShop::cancelOrder);
    on("PAYNOPAYORDER", &SampleShop::payAgain);
    on("FINDPAYPROJECTS", &SampleShop::feeProjects);
    on("FINDPAYPROJECTDETAILS", &SampleShop::feeDetail);
    on("CREATEPAYRECORD", &SampleShop::payRecord);
    on("PAYNOTICE", &SampleShop::feeNotice);
}

// Returns a copy, or an empty object when no merchant matches, so callers always have an object to
// read names from.
Json SampleShop::merchantOf(const std::string& code) const {
    for (const Json& m : merchants_)
        if (jString(m, "mchntCode") == code) return m;
    return Json::object();
}

// Either code matches, so notices carrying the "N" number and detail or cancel carrying the "O"
// code find the same order. Example: nextOrder_ 101 gives O101 and N101.
Json* SampleShop::orderByCode(const std::string& code) {
    for (Json& o : orders_)
        if (jString(o, "orderCode") == code || jString(o, "orderNum") == code) return &o;
    return nullptr;
}

// Searches every child's list; the first project with the code wins.
Json* SampleShop::projectByCode(const std::string& code) {
    for (auto& [child, list] : fees_)
        for (Json& p : list)
            if (jString(p, "prjCode") == code) return &p;
    return nullptr;
}

PeerReply SampleShop::categories(const Request&) {
    std::lock_guard<std::mutex> g(mutex_);
    return ok({{"RESULT", categories_}});
}

PeerReply SampleShop::merchants(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<Json> found;
    for (const Json& m : merchants_)
        if (jString(m, "categoryCode") == sample::field(r, "categoryCode")) found.push_back(m);
    return ok({{"RESULT", {{"merchants", page(found, pageNumber(r))}}}});
}

// The merchant's goods are returned whole, not paged, and the merchant is an empty object when the
// code is unknown.
PeerReply SampleShop::merchantDetail(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string code = sample::field(r, "mchntCode");
    Json goods = Json::array();
    for (const Json& c : goods_)
        if (jString(c, "mchntCode") == code) goods.push_back(c);
    return ok({{"RESULT", {{"merchant", merchantOf(code)}, {"commdities", goods}}}});
}

PeerReply SampleShop::goods(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<Json> found;
    for (const Json& c : goods_)
        if (jString(c, "mchntCode") == sample::field(r, "mchntCode")) found.push_back(c);
    return ok({{"RESULT", {{"commdities", page(found, pageNumber(r))}}}});
}

// The request's "commdityCode" is compared with the stored "commCode". The specifications move to
// their own key, and the merchant's name, brief and logo are copied into the goods row.
PeerReply SampleShop::goodsDetail(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    for (const Json& c : goods_) {
        if (jString(c, "commCode") != sample::field(r, "commdityCode")) continue;
        Json detail = c;
        detail.erase("specifs");
        const Json merchant = merchantOf(jString(c, "mchntCode"));
        for (const char* key : {"mchntName", "mchntBrief", "mchntLogo"}) detail[key] = jString(merchant, key);
        return ok({{"RESULT", {{"commdity", detail}, {"specifs", jArray(c, "specifs")}}}});
    }
    return answer("01", "商品不存在");
}

PeerReply SampleShop::saveOrder(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json& q = *r.json;
    // Pre-increment, so the first order after the starting value of 100 is numbered 101.
    const std::string number = std::to_string(++nextOrder_);
    Json line = {{"commCode", jString(q, "commCode")},
                 {"specifCode", jString(q, "specifCode")},
                 {"buyCount", std::to_string(asInt(q.value("buyCount", Json(1))))}};
    // The price starts as the goods' commPrice and is replaced by the matching specification's
    // specifAmount. With no matching goods, the line keeps only its codes and count. The order
    // amount is taken from the request as given, not computed from price and count.
    for (const Json& c : goods_) {
        if (jString(c, "commCode") != jString(q, "commCode")) continue;
        line["commName"] = jString(c, "commName");
        line["commImg"] = jString(c, "commImg");
        line["unitPrice"] = jString(c, "commPrice");
        for (const Json& s : jArray(c, "specifs"))
            if (jString(s, "specifCode") == jString(q, "specifCode")) {
                line["normsStorage"] = jString(s, "specifNote");
                line["unitPrice"] = jString(s, "specifAmount");
            }
    }
    Json order = {{"orderCode", "O" + number},
                  {"orderNum", "N" + number},
                  {"orderState", "N"},
                  {"orderType", "O"},
                  {"stateDepict", "待付款"},
                  {"mchntCode", jString(q, "merchantCode")},
                  {"amount", amountText(q.value("amount", Json(0)))},
                  {"expressWay", jString(q, "expressWay")},
                  {"contactsName", jString(q, "contactsName")},
                  {"contactsPhone", jString(q, "contactsPhone")},
                  {"receiptAddress", jString(q, "receiptAddress")},
                  {"orderDesc", jString(q, "orderDesc")},
                  {"createTime", timeText()},
                  {"orderComms", Json::array({line})}};
    // Inserting at the front keeps orders_ newest first.
    orders_.insert(orders_.begin(), order);
    // Post-increment, so the first transaction number is "TN1".
    return ok(
        {{"RESULT", {{"tn", "TN" + std::to_string(nextTransaction_++)}, {"mode", "00"}, {"orderNum", "N" + number}}}});
}

// Looked up by orderNum and marked paid without checking the current state.
PeerReply SampleShop::orderNotice(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* order = orderByCode(sample::field(r, "orderNum"));
    if (!order) return answer("01", "订单不存在");
    (*order)["orderState"] = "P";
    (*order)["stateDepict"] = "已付款";
    (*order)["payTime"] = timeText();
    return ok();
}

// Each order is copied and given its merchant's name. Every stored order is listed, paged.
PeerReply SampleShop::orders(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<Json> withNames;
    for (Json o : orders_) {
        o["mchntName"] = jString(merchantOf(jString(o, "mchntCode")), "mchntName");
        withNames.push_back(std::move(o));
    }
    return ok({{"RESULT", {{"payOrders", page(withNames, pageNumber(r))}}}});
}

PeerReply SampleShop::orderDetail(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* order = orderByCode(sample::field(r, "orderCode"));
    if (!order) return answer("01", "订单不存在");
    Json merchant = merchantOf(jString(*order, "mchntCode"));
    Json copy = *order;
    copy["mchntName"] = jString(merchant, "mchntName");
    return ok({{"RESULT", {{"order", copy}, {"merchant", merchant}, {"orderComms", jArray(*order, "orderComms")}}}});
}

// Unknown orders and orders in any state but unpaid get the same refusal.
PeerReply SampleShop::cancelOrder(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* order = orderByCode(sample::field(r, "orderCode"));
    if (!order || jString(*order, "orderState") != "N") return answer("01", "订单不能取消");
    (*order)["orderState"] = "C";
    (*order)["stateDepict"] = "已取消";
    (*order)["cancelTime"] = timeText();
    return ok();
}

// Nothing changes here. A new tn is issued with the order's existing number, so a later
// PAYORDERNOTICE finds the same order.
PeerReply SampleShop::payAgain(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* order = orderByCode(sample::field(r, "orderCode"));
    if (!order || jString(*order, "orderState") != "N") return answer("01", "订单不能支付");
    return ok({{"RESULT",
                {{"tn", "TN" + std::to_string(nextTransaction_++)},
                 {"mode", "00"},
                 {"orderNum", jString(*order, "orderNum")}}}});
}

// An unknown stuCode gives an empty page. List rows leave out options and payRefunds, which
// feeDetail returns.
PeerReply SampleShop::feeProjects(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = fees_.find(sample::field(r, "stuCode"));
    std::vector<Json> rows;
    if (it != fees_.end())
        for (Json p : it->second) {
            p.erase("options");
            p.erase("payRefunds");
            rows.push_back(std::move(p));
        }
    return ok({{"RESULT", {{"payRecords", page(rows, pageNumber(r))}}}});
}

// The account and merchantCodes values are fixed and added to every detail reply. payRefunds
// defaults to an empty array.
PeerReply SampleShop::feeDetail(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* project = projectByCode(sample::field(r, "proCode"));
    if (!project) return answer("01", "暂无缴费项目");
    Json detail = *project;
    detail["account"] = {{"accName", "阳光小学"}, {"accCode", "ACC01"}};
    detail["merchantCodes"] = Json::array({{{"accType", "YL"}, {"merchantCode", "898330100000001"}}});
    if (!detail.contains("payRefunds")) detail["payRefunds"] = Json::array();
    return ok({{"RESULT", detail}});
}

PeerReply SampleShop::payRecord(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* project = projectByCode(sample::field(r, "proCode"));
    if (!project) return answer("64", "缴费项目已关闭");
    // Fee amounts are read as the text the project gave ("150.00").
    if (!r.json->value("amount", Json()).is_string()) return answer("01", "缴费金额有误");
    // isagree "N" shows the refusal text; any other value shows the project as awaiting payment.
    // orderState is not changed here.
    const std::string isagree = sample::field(r, "isagree");
    (*project)["isagree"] = isagree;
    (*project)["stateDepict"] = isagree == "N" ? "不同意" : "待支付";
    // This shares nextOrder_ with orders, so after order 101 the next fee number is F102.
    const std::string number = "F" + std::to_string(++nextOrder_);
    // Entries are never removed, so a repeated notice for the same number pays the project again.
    pendingFees_[number] = jString(*project, "prjCode");
    return ok({{"RESULT", {{"tn", "TN" + std::to_string(nextTransaction_++)}, {"mode", "00"}, {"orderNum", number}}}});
}

// An unknown number, or one whose project is gone, is refused. orderAmount must be JSON text, and
// the stored amount becomes its two-decimal form, for example "150" to "150.00".
PeerReply SampleShop::feeNotice(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = pendingFees_.find(sample::field(r, "orderNum"));
    Json* project = it == pendingFees_.end() ? nullptr : projectByCode(it->second);
    if (!project) return answer("01", "缴费记录不存在");
    if (!r.json->value("orderAmount", Json()).is_string()) return answer("01", "缴费金额有误");
    (*project)["orderState"] = "P";
    (*project)["stateDepict"] = "已缴费";
    (*project)["payTime"] = timeText();
    (*project)["orderNum"] = it->first;
    (*project)["amount"] = amountText(r.json->value("orderAmount", Json(0)));
    return ok();
}

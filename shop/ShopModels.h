// The shop's and the fees' reply models: the catalogue (service categories,
// merchants, goods, a commodity in full and its specifications), the orders
// and their lines, the reply that opens a card transaction, the fee notices
// (one fee project with its options, accounts and refunds is
// common/PayDetailInfo.h, which the class board reads too).
//
// Every text is the server's text as sent (a missing key reads as "", a
// number as its decimal text), listed once in the model's field table;
// prices and amounts are Money, read from the server's number or decimal
// text. The list readers take the whole reply and read its list only for a
// good reply: ServerRequests has judged it already, so they are called on
// success and give an empty list for any shape they do not expect.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "common/PayDetailInfo.h"
#include "platform/JsonFwd.h"
#include "shop/Money.h"

class Service {
public:
    static std::shared_ptr<Service> serviceWithDict(const platform::Json& dict);
    static FieldTable<Service> fields();
    // The categories of a "FINDMCHNTCATEGORYLIST" reply ("RESULT" is the list).
    static std::vector<std::shared_ptr<Service>> listOf(const platform::Json& reply);

    std::string createTime, categoryName, sort, categoryId, categoryCode, categoryImg, isValid;
};

class Commodity {
public:
    static std::shared_ptr<Commodity> commditieWithDict(const platform::Json& dict);
    static FieldTable<Commodity> fields();
    // The goods of a "FINDCOMMDITYLIST" reply ("RESULT"."commdities").
    static std::vector<std::shared_ptr<Commodity>> listOf(const platform::Json& reply);

    std::string commImg, commCode, commType, commName, surplus, commBrief;
    Money commPrice;
};

class Merchant {
public:
    static std::shared_ptr<Merchant> merchantWithDict(const platform::Json& dict);
    static FieldTable<Merchant> fields();
    // The merchants of a "FINDMERCHANTLIST" reply ("RESULT"."merchants").
    static std::vector<std::shared_ptr<Merchant>> listOf(const platform::Json& reply);

    std::string mchntBrief, mchntCode, contactPhone, sort, mobilePhone, mchntLogo, mchntName, mchntAddr, createTime,
        mchntId, mchntIntroduce, categoryCode, password, categoryName, categoryImg, isValid;
};

// "FINDMERCHANTDETAILS": the merchant (all fields empty when the reply has
// none) and its best-selling goods.
struct MerchantDetailResult {
    static MerchantDetailResult of(const platform::Json& reply);
    std::shared_ptr<Merchant> merchant;
    std::vector<std::shared_ptr<Commodity>> commodities;
};

class Specification {
public:
    static std::shared_ptr<Specification> specificationWithDict(const platform::Json& dict);
    static FieldTable<Specification> fields();

    std::string createTime, specifNote, commCode, specifSurplus, specifId, specifCode;
    Money specifAmount;
};

class CommodityDetail {
public:
    static std::shared_ptr<CommodityDetail> commodityDetailWithDict(const platform::Json& dict);
    static FieldTable<CommodityDetail> fields();

    std::string createTime, reviewTime, commType, commNote, brokerage, discountPrice, mchntLogo, commImg, mchntCode,
        commCode, commId, commName, mchntName, surplus, commIntroduce, isValid, commBrief, reviewState, mchntBrief;
    Money commPrice;
    // "commShowImgs" cut at every comma; none when the text is empty.
    std::vector<std::string> showImages;
};

// "FINDCOMMDITYDETAILS": the commodity (empty fields when the reply has
// none) and its specifications in order.
struct CommodityDetailResult {
    static CommodityDetailResult of(const platform::Json& reply);
    std::shared_ptr<CommodityDetail> commodityDetail;
    std::vector<std::shared_ptr<Specification>> specifs;
};

// The card transaction of "SAVEPORDER", "PAYNOPAYORDER" and "CREATEPAYRECORD"
// ("RESULT" "tn", "mode", "orderNum"; "orderCode", the order's own code,
// when the server gives it: a pay number of the server's own need not be
// the order's).
class OrderResult {
public:
    static std::shared_ptr<OrderResult> orderResultWithDict(const platform::Json& reply);
    static FieldTable<OrderResult> fields();
    std::string tn, mode, orderNum, orderCode;
};

class OrderComm {
public:
    static std::shared_ptr<OrderComm> orderCommWithDict(const platform::Json& dict);
    static FieldTable<OrderComm> fields();

    std::string commImg, orderCommId, orderCommCode, buyCount, orderCode, commCode, specifCode, normsStorage, commName;
    Money unitPrice;
};

class PayOrder {
public:
    static std::shared_ptr<PayOrder> payOrderWithDict(const platform::Json& dict);
    static FieldTable<PayOrder> fields();
    // The orders of a "FINDPAYORDERLIST" reply ("RESULT"."payOrders").
    static std::vector<std::shared_ptr<PayOrder>> listOf(const platform::Json& reply);

    // The goods count of the order: the sum of its lines' quantities.
    std::int64_t goodsCount() const;

    std::string receiptAddress, paymentMode, createTime, orderCode, orderDesc, deliveryState, expressWay, memberType,
        payTime, contactsName, contactsPhone, balanceAmount, totalAmount, mchntPayCode, deliveryNum, orderId,
        memberCode, parentName, orderState, cancelTime, orderType, orderNum, stateDepict, mchntCode, mchntName;
    Money amount;
    std::vector<std::shared_ptr<OrderComm>> orderComms;
};

// "FINDORDERDETAILS": the order, its merchant and its lines (the reply's
// top-level "orderComms").
struct OrderDetailResult {
    static OrderDetailResult of(const platform::Json& reply);
    std::shared_ptr<PayOrder> payOrder;
    std::shared_ptr<Merchant> merchant;
    std::vector<std::shared_ptr<OrderComm>> orderComms;
};

// One fee notice of "FINDPAYPROJECTS" ("RESULT"."payRecords").
class Payment {
public:
    static std::shared_ptr<Payment> paymentWithDict(const platform::Json& dict);
    static FieldTable<Payment> fields();
    static std::vector<std::shared_ptr<Payment>> listOf(const platform::Json& reply);

    std::string prjName, ismust, prjDesc, isagree, amount, createTime, startTime, endTime, prjCode, orderState, orgCode,
        orgType, pageSize, pageNumber, totalPage, totalRow, stateDepict;
};

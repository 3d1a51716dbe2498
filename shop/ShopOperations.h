// The application-server operations that only the shop and the fee screens
// send (how to declare one: common/ServerOperations.h). Every one carries the
// signed-in parent's code last, as "parentCode"; order amounts are Decimal
// fields given the Money text ("19.90"), fee amounts the option's text.
//
// Thread-safe: the declarations are constant.
#pragma once

#include "common/ServerOperations.h"
#include "shop/ShopModels.h"

namespace op {

// `operation` names the request type and judges the reply by its return code. `reply` is the
// reader handed the whole reply. Each field member is sent under its quoted key. There is no page
// number, so all categories come in one request.
struct FINDMCHNTCATEGORYLIST {
    static constexpr ServerOperation operation{"FINDMCHNTCATEGORYLIST", SuccessRule::ReturnCode};
    static constexpr auto reply = &Service::listOf;
    Text<"parentCode"> parentCode;
};

// The merchants of one category, one page at a time.
struct FINDMERCHANTLIST {
    static constexpr ServerOperation operation{"FINDMERCHANTLIST", SuccessRule::ReturnCode};
    static constexpr auto reply = &Merchant::listOf;
    Text<"categoryCode"> categoryCode;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// The reply reader is MerchantDetailResult::of, which yields the merchant together with its goods.
struct FINDMERCHANTDETAILS {
    static constexpr ServerOperation operation{"FINDMERCHANTDETAILS", SuccessRule::ReturnCode};
    static constexpr auto reply = &MerchantDetailResult::of;
    Text<"mchntCode"> mchntCode;
    Text<"parentCode"> parentCode;
};

// The goods of one merchant, one page at a time.
struct FINDCOMMDITYLIST {
    static constexpr ServerOperation operation{"FINDCOMMDITYLIST", SuccessRule::ReturnCode};
    static constexpr auto reply = &Commodity::listOf;
    Text<"mchntCode"> mchntCode;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// The key "commdityCode" is spelled as the server expects it.
struct FINDCOMMDITYDETAILS {
    static constexpr ServerOperation operation{"FINDCOMMDITYDETAILS", SuccessRule::ReturnCode};
    static constexpr auto reply = &CommodityDetailResult::of;
    Text<"commdityCode"> commdityCode;
    Text<"parentCode"> parentCode;
};

// Creates an order. The amount is a Decimal and buyCount a Number; the reply is the OrderResult
// that starts the card payment.
struct SAVEPORDER {
    static constexpr ServerOperation operation{"SAVEPORDER", SuccessRule::ReturnCode};
    static constexpr auto reply = &OrderResult::orderResultWithDict;
    Decimal<"amount"> amount;
    Text<"memberCode"> memberCode;
    Text<"merchantCode"> merchantCode;
    Text<"memberType"> memberType;
    Text<"commCode"> commCode;
    Text<"specifCode"> specifCode;
    Number<"buyCount"> buyCount;
    Text<"orderDesc"> orderDesc;
    Text<"contactsName"> contactsName;
    Text<"contactsPhone"> contactsPhone;
    Text<"receiptAddress"> receiptAddress;
    Text<"isUseBalance"> isUseBalance;
    Text<"expressWay"> expressWay;
    Text<"paymentMode"> paymentMode;
    Text<"balanceAmount"> balanceAmount;
    Text<"parentCode"> parentCode;
};

// Declares no `reply` reader.
struct PAYORDERNOTICE {
    static constexpr ServerOperation operation{"PAYORDERNOTICE", SuccessRule::ReturnCode};
    Text<"orderNum"> orderNum;
    Text<"merchantCode"> merchantCode;
    Decimal<"amount"> amount;
    Text<"memberCode"> memberCode;
    Text<"memberType"> memberType;
    Text<"parentCode"> parentCode;
};

// The orders of one member, one page at a time.
struct FINDPAYORDERLIST {
    static constexpr ServerOperation operation{"FINDPAYORDERLIST", SuccessRule::ReturnCode};
    static constexpr auto reply = &PayOrder::listOf;
    Text<"memberCode"> memberCode;
    Text<"memberType"> memberType;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// The reply holds the order, its merchant and its lines.
struct FINDORDERDETAILS {
    static constexpr ServerOperation operation{"FINDORDERDETAILS", SuccessRule::ReturnCode};
    static constexpr auto reply = &OrderDetailResult::of;
    Text<"orderCode"> orderCode;
    Text<"parentCode"> parentCode;
};

// Declares no `reply` reader; it sends the order's code and type.
struct CANCLEORDER {
    static constexpr ServerOperation operation{"CANCLEORDER", SuccessRule::ReturnCode};
    Text<"orderCode"> orderCode;
    Text<"orderType"> orderType;
    Text<"parentCode"> parentCode;
};

// Like SAVEPORDER, it gives an OrderResult, but for an order that already exists, named by its
// code and type.
struct PAYNOPAYORDER {
    static constexpr ServerOperation operation{"PAYNOPAYORDER", SuccessRule::ReturnCode};
    static constexpr auto reply = &OrderResult::orderResultWithDict;
    Text<"orderCode"> orderCode;
    Text<"orderType"> orderType;
    Text<"isUseBalance"> isUseBalance;
    Text<"parentCode"> parentCode;
};

// Fee notices of one student, one page at a time.
struct FINDPAYPROJECTS {
    static constexpr ServerOperation operation{"FINDPAYPROJECTS", SuccessRule::ReturnCode};
    static constexpr auto reply = &Payment::listOf;
    Text<"stuCode"> stuCode;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// The fee's amount goes out as the option's text, as the server gave it.
struct CREATEPAYRECORD {
    // "64": the project no longer takes this payment (the screen leaves).
    static constexpr ServerOperation operation{
        .requestType = "CREATEPAYRECORD", .success = SuccessRule::ReturnCode, .closedCode = "64"};
    // Gives the same OrderResult shape as the order payments.
    static constexpr auto reply = &OrderResult::orderResultWithDict;
    Text<"amount"> amount;
    Text<"stuCode"> stuCode;
    Text<"isagree"> isagree;
    // This is the file's only NullableText field.
    NullableText<"orderDesc"> orderDesc;
    Text<"optCode"> optCode;
    Text<"proCode"> proCode;
    Text<"payType"> payType;
    Text<"parentCode"> parentCode;
};

// Its amount is Text, under "orderAmount", unlike PAYORDERNOTICE's Decimal "amount".
struct PAYNOTICE {
    static constexpr ServerOperation operation{"PAYNOTICE", SuccessRule::ReturnCode};
    Text<"orderNum"> orderNum;
    Text<"merchantCode"> merchantCode;
    Text<"proCode"> proCode;
    Text<"orderAmount"> orderAmount;
    Text<"stuCode"> stuCode;
    Text<"parentCode"> parentCode;
};

}  // namespace op

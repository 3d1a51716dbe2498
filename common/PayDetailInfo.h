// The reply model of one fee project ("FINDPAYPROJECTDETAILS"): the project
// with its options, its receiving account, its merchant accounts and its
// refunds. The fee screens of the shop read it, and the class board reads
// its order state to choose which of them a fee notice opens.
//
// Every text is the server's text as sent (a missing key reads as ""),
// listed once in the model's field table.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Option {
public:
    static FieldTable<Option> fields();
    std::string optName, optCode, amount, prjCode, optId, isvalid;
};

class Account {
public:
    static FieldTable<Account> fields();
    std::string accCode, orgType, createTime, accName, orgCode, isValid, accId;
};

class MerchantCode {
public:
    static FieldTable<MerchantCode> fields();
    std::string accType, accCode, createTime, mchntCodeId, accNote, accName, isValid, merchantCode;
};

class PayRefund {
public:
    static FieldTable<PayRefund> fields();
    std::string refStates, amount, refTime, stuCode, createTime, refOrderNum, prjCode, refId, orderNum, refCode,
        creater, createrType;
};

// One fee project of "FINDPAYPROJECTDETAILS".
class PayDetailInfoResult {
public:
    static std::shared_ptr<PayDetailInfoResult> payDetailInfoResultWithDict(const platform::Json& dict);
    static FieldTable<PayDetailInfoResult> fields();
    // The project of a good reply; null when "RESULT" is not an object.
    static std::shared_ptr<PayDetailInfoResult> of(const platform::Json& reply);

    // The code of the card-payment ("YL") merchant account that the payment
    // notice names. Accounts marked "isValid" "N" and accounts without a
    // code are passed over; of the others the last one listed counts, as
    // the server has always been answered (it lists its accounts oldest
    // first). None gives "".
    std::string cardMerchantCode() const;

    std::string accCode, createTime, tchName, accepter, prjCode, endTime, payTime, isvalid, amount, startTime, prjId,
        tchCode, isaccept, isagree, ismust, prjDesc, orderState, orderNum, schCode, stateDepict, accepterTime, prjName,
        isrefund, payRange;
    Account account;
    std::vector<Option> options;
    std::vector<MerchantCode> merchantCodes;
    std::vector<PayRefund> payRefunds;
};

// The shop and fee part of the sample back end: service categories, two
// merchants with goods and specifications, the parent's orders (one unpaid,
// one paid) and the school child's fee projects in each state, read from the
// sample file's "shop" and "fees" objects. An order confirmed with
// "SAVEPORDER" becomes an unpaid order, and its "PAYORDERNOTICE" makes it
// paid; a fee's "CREATEPAYRECORD" records the answer and its "PAYNOTICE"
// makes the project paid, each refused unless its amount is the text the
// project gave; a cancel cancels (in memory only).
//
// Thread contract: install() once before the peer starts; the handlers run
// on the peer's threads and share the state under one lock.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "support/AppServerPeer.h"

class SampleShop {
public:
    // Reads "shop" and "fees" of `sample` and answers their request types on `peer`.
    void install(testsupport::AppServerPeer& peer, const platform::Json& sample);

private:
    using Reply = testsupport::PeerReply;
    using Request = testsupport::PeerRequest;

    Reply categories(const Request& r);
    Reply merchants(const Request& r);
    Reply merchantDetail(const Request& r);
    Reply goods(const Request& r);
    Reply goodsDetail(const Request& r);
    Reply saveOrder(const Request& r);
    Reply orderNotice(const Request& r);
    Reply orders(const Request& r);
    Reply orderDetail(const Request& r);
    Reply cancelOrder(const Request& r);
    Reply payAgain(const Request& r);
    Reply feeProjects(const Request& r);
    Reply feeDetail(const Request& r);
    Reply payRecord(const Request& r);
    Reply feeNotice(const Request& r);

    platform::Json* orderByCode(const std::string& code);
    platform::Json* projectByCode(const std::string& code);
    platform::Json merchantOf(const std::string& code) const;

    std::mutex mutex_;
    platform::Json categories_ = platform::Json::array();
    std::vector<platform::Json> merchants_, goods_;
    std::vector<platform::Json> orders_;                       // newest first
    std::map<std::string, std::vector<platform::Json>> fees_;  // by child
    std::map<std::string, std::string> pendingFees_;           // fee order number → project code
    int nextOrder_ = 100, nextTransaction_ = 1;
};

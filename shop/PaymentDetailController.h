// A paid fee project, read-only ("缴费项目详情"): the school's notice, the
// payment (project and amount, account, way, time, transaction number) and
// one block per refund, closed by a note on how refunds reach the card.
// It asks "FINDPAYPROJECTDETAILS" under its own key, so no other request
// takes its reply; a refusal or a network failure stops the spinner and
// says so.
//
// Opened through the route table (withRoute) or created with its default
// constructor with stuCode and proCode set. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"

namespace route::param {
struct PaymentDetailController;
}  // namespace route::param

class PaymentDetailController : public RootViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    static std::shared_ptr<PaymentDetailController> withRoute(const RouteContext& context,
                                                              const route::param::PaymentDetailController& parameters);

    std::string stuCode;
    std::string proCode;
    std::shared_ptr<PayDetailInfoResult> detailInfoResult;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.01 : 15; }
    double heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
};

// The parent's orders ("我的订单", "FINDPAYORDERLIST"), page by page on the
// one paged list, one card per order: merchant, state (in the state's
// colour), the first line's picture, name, specification, unit price and
// quantity, then the order's goods count (the sum of its lines) and total.
// A card opens the order's detail; "NotificationOrderStatus" (a cancel or a
// payment there) loads the first page again. Opening it sends the payment
// notices still waiting for the server (PaymentNotices).
//
// Created with its default constructor. Main thread only.
#pragma once

#include <memory>

#include "common/RootViewController.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"

class MyOrderCell : public platform::TableViewCell {
public:
    MyOrderCell();
    static double rowHeight() { return 142; }
    void setPayOrder(const std::shared_ptr<PayOrder>& order);
    // The colour of an order state's text.
    static platform::Color stateColor(const std::string& orderState);

    std::shared_ptr<PayOrder> payOrder;
    std::shared_ptr<platform::ImageView> goodsImageView;
    std::shared_ptr<platform::Label> shopnamelab, stationlab, goodsnameLabel, guigeLabel, priceLabel, countLabel,
        goodsCountLabel, totalAmountLabel;
};

class OrderListViewController : public RootViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    static constexpr const char* kOrderStatus = "NotificationOrderStatus";

    ~OrderListViewController() override;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<PayOrder>> list;

    void viewDidLoad() override;
    void reloadMyTableView();

    int numberOfSections(platform::TableView&) override { return static_cast<int>(list ? list->count() : 0); }
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return MyOrderCell::rowHeight(); }
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.01 : 15; }
    double heightForFooter(platform::TableView&, int) override { return 0.001; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

// The education services ("教育服务"), the entry to the shop: a banner row
// with the shop banners fetched at start-up in the 3-second carousel, then
// the service categories ("FINDMCHNTCATEGORYLIST") three to a row. A
// category opens its merchants, a banner of type "L" or "R" its web page,
// "我的订单" the parent's orders. Pull-to-refresh loads the categories
// again; a refused load keeps the list pullable (conventions).
//
// Created with nothing set (the Discover tab through the route table).
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/Banner.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"
#include "widgets/SCH_CycleScrollView.h"

// One row of up to three category tiles; a tile tells `onTap` its
// category's index in the whole list.
class ServiceCell : public platform::TableViewCell {
public:
    ServiceCell();
    static double rowHeight();
    void bindServices(const std::vector<std::shared_ptr<Service>>& services, int indexRow);
    std::function<void(int index)> onTap;
    std::vector<std::shared_ptr<platform::Button>> tiles;
};

class ServiceViewController : public RootViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate,
                              public CVCycleScrollViewDatasource,
                              public CVCycleScrollViewDelegate {
public:
    static std::shared_ptr<ServiceViewController> withRoute(const RouteContext& context);

    std::vector<std::shared_ptr<Banner>> banners;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<Service>> list;
    std::shared_ptr<SCH_CycleScrollView> cycleScrollView;

    void viewDidLoad() override;
    void orderListAction();
    void openCategory(int index);

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    int numberOfPages() override { return static_cast<int>(banners.size()); }
    std::shared_ptr<platform::View> pageAtIndex(int index, SCH_CycleScrollView& pager) override;
    void didClickPage(SCH_CycleScrollView& pager, int index) override;
};

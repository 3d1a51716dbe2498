// The parent's pairing records ("结对记录"): the students the parent has
// applied for or is paired with, a page at a time on the one paged list, in
// SupportLoveCell rows; a row opens the student's detail. With type 0 the
// back button returns to the charity station below it on the stack (the
// nearest SupportOfLoveController, however many screens lie between) and
// posts "NotificationApplySuccess", on which the station loads page 1
// again; any other type pops one screen.
//
// Created with its default constructor; the opener sets type. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>

#include "common/RootViewController.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/TableView.h"
#include "schoollife/CharityModels.h"

class PairRecordController : public RootViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    std::int32_t type = 0;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<LoveAssist>> list;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void back();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 80; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

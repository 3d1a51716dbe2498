// The charity station ("爱心加油站"): the students in need, a page at a time
// on the one paged list, under a header row with the banner and the counts
// of paired and unpaired students (0 for a count the last reply did not
// give). A student row opens the student's detail; "结对记录" opens the
// parent's pairing records. The list loads page 1 again on
// "NotificationApplySuccess" (the records' back button). Rows are
// SupportLoveCell, which the pairing records show too.
//
// Opened from the Discover tab through the route table (withRoute); takes
// no parameter. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/TableView.h"
#include "schoollife/CharityModels.h"

// One student: photo, name, birth month, nation and the pairing badge.
class SupportLoveCell : public platform::TableViewCell {
public:
    SupportLoveCell(platform::CellStyle style, std::string reuseIdentifier);
    static double rowHeight() { return 80; }
    void setLove(const LoveAssist& love, const std::string& placeholder);

    std::shared_ptr<platform::ImageView> headPortraitView, natureImgView;
    std::shared_ptr<platform::Label> nameLabel, yearLabel, nationalLabel;
};

class SupportOfLoveController : public RootViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    static std::shared_ptr<SupportOfLoveController> withRoute(const RouteContext& context);
    ~SupportOfLoveController() override;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<LoveAssist>> list;
    // The reply read last (first or further page, good or refused).
    std::shared_ptr<LoveAssistResult> result;
    std::shared_ptr<platform::ImageView> topImageView;
    std::shared_ptr<platform::Label> topLabel;

    void viewDidLoad() override;
    void pairRecord();
    void reloadMyTableView();
    // "已结对：<Y>人    未结对：<N>人".
    std::string countsText() const;

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override { return ip.row == 0 ? 150 : 80; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

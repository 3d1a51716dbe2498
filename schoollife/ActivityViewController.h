// The school's activities ("精彩秀"), a page at a time on the one paged list
// (no pull-to-refresh; the load-more footer above 9 rows), each row its
// picture, title, description, dates, state ("已结束", "已开始", "未开始")
// and whether the parent has entered ("已报名") or not ("查看"). A row opens
// the activity's page, ShowDetailViewController: the picture, the
// description, the entry button ("报名" while the parent may enter a started
// activity) and "进入投票" (the entries, from the start on).
// "NotificationEnrollSuccess" loads page 1 again.
//
// Opened from the Discover tab through the route table (withRoute); takes
// no parameter: the school and the parent are the signed-in ones. Main
// thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "schoollife/ActivityModels.h"

class ActivityCell : public platform::TableViewCell {
public:
    ActivityCell(platform::CellStyle style, std::string reuseIdentifier);
    void setActivity(const Activity& activity);
    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> titleLabel, detailLabel, natureLabel, timeLabel, chakan_label;
};

class ActivityViewController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    static std::shared_ptr<ActivityViewController> withRoute(const RouteContext& context);
    ~ActivityViewController() override;

    std::string schCode;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<Activity>> list;

    void viewDidLoad() override;
    void getData();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 120; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

// One activity's page; its buttons are decided once, from the activity.
class ShowDetailViewController : public RootViewController {
public:
    std::shared_ptr<Activity> activity;
    std::shared_ptr<platform::ImageView> topImgView;
    std::shared_ptr<platform::ScrollView> myScrollView;
    std::shared_ptr<platform::Label> contentLabel;
    std::shared_ptr<platform::Button> enrollBtn, seeAllBtn;

    void viewDidLoad() override;
    void enroll();
    void checkEnroll();
};

// The school notice list of one child's school and class ("通知"): loads
// the whole list with "GETNOTICES" 0.5 s after it opens and on every pull,
// shows the notices as cards, and after a load that brought notices saves
// the time under "HomeWorkRefeshLastTime_<school>_<class>", the key the
// Home tab's notice mark compares with. A list that could not be loaded
// stays refreshable by a pull. Main thread only; replies arrive there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "platform/RunLoop.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"

class Student;
class HomeNotice;

class NoticeViewController : public RootViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::PullRefreshDelegate {
public:
    static constexpr const char* kEmptyText = "暂无学校通知";

    // Set by the opener.
    std::shared_ptr<Student> student;
    std::string schoolCode;

    std::string lastTime;
    std::shared_ptr<platform::TableView> myTableView;
    std::vector<std::shared_ptr<HomeNotice>> dataList;
    std::shared_ptr<platform::PullRefreshHeader> refreshHeaderView;
    // The "暂无学校通知" label while a refused first load left the list empty.
    std::shared_ptr<platform::Label> emptyLabel;
    bool _reloading = false;

    // "HomeWorkRefeshLastTime_<school code>_<class code>" of `child`.
    static std::string lastRefreshKey(const Student* child);

    void viewDidLoad() override;
    void reloadTableViewDataSource();
    void doneLoadingTableViewData();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override {}
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    void refreshHeaderDidTriggerRefresh(platform::PullRefreshHeader&) override;
    bool refreshHeaderIsLoading(platform::PullRefreshHeader&) override { return _reloading; }
    std::optional<double> refreshHeaderLastUpdated(platform::PullRefreshHeader&) override;

private:
    platform::DelayedCall firstLoad_;
};

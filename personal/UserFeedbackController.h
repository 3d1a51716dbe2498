// The feedback list of the signed-in parent ("用户反馈"): the feedback sent
// so far with the service's replies, newest as the server orders them, on the
// one paged list (pull to refresh, 10 a page with the load-more footer above
// 9 rows, "FINDFEEDBACKS"). The first page is asked for 0.5 s after the
// screen loads. A refused first page with nothing shown leaves the text
// "还没有用户反馈相关内容哦"; the list stays pullable. The right bar button
// opens the form (FeedbackViewController); a feedback the server accepted
// ("NotificationAddFeedBack") loads the list again.
//
// Opened through the route table (withRoute, "userCode") or created with its
// default constructor with `userCode` set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "personal/UserFeedBack.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/TableView.h"

namespace route::param {
struct UserFeedbackController;
}  // namespace route::param

class UserFeedbackController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    static constexpr const char* kEmptyText = "还没有用户反馈相关内容哦";

    // Made by the route table from the opener's context.
    static std::shared_ptr<UserFeedbackController> withRoute(const RouteContext& context,
                                                             const route::param::UserFeedbackController& parameters);
    ~UserFeedbackController() override;

    std::string userCode;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<UserFeedBack>> list;

    void viewDidLoad() override;
    // The right bar button: the form.
    void feedBack();
    // "NotificationAddFeedBack": the list loads again from its first page.
    void reloadMyTableView();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

// The Home tab's screen: the first tab of the main screen. It shows the
// current child (banners, a header with photo, school, class and head
// teacher, the school notice strip) and the 3 by 3 feature grid with its
// red marks; it writes the current child's codes into the signed-in state
// on loading and on every change of child, sends the liveness beat every
// 600 s, logs in again silently on a pull to refresh the marks, hands
// tapped push notifications on to the class and fee features, and offers
// the background music once.
//
// Its banners, grid and marks are its HomeGrid's, the push hand-off its
// HomePushOpener's; it keeps their calls by delegating.
//
// The main screen creates it, hands it the login reply and its dock, and
// makes it the root of the Home stack. Main thread only: timers, replies
// and notifications all arrive there.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "home/HomeGrid.h"
#include "platform/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"

class LogInResult;
class SADock;
class SADockItem;
class Student;
class SignedInSession;
class Advertising;
class HomeBtn;
class NameButton;
class NoticeView;
class HomePushOpener;

namespace platform {
struct Notification;
class Control;
}  // namespace platform

class HomeController : public RootViewController,
                       public TS_CycleScrollViewDatasource,
                       public TS_CycleScrollViewDelegate,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public platform::AlertViewDelegate,
                       public platform::PullRefreshDelegate,
                       private HomeGridHost {
    // The banners, the grid and the marks (made first: fields below are its).
    std::shared_ptr<HomeGrid> grid_ = std::make_shared<HomeGrid>(static_cast<HomeGridHost&>(*this));

public:
    static constexpr double kBeatInterval = 600;
    static constexpr const char* kMusicAskedKey = "YES";
    static constexpr const char* kNoChildMessage = "你没有添加孩子，暂不能查看";

    // Opens a private chat with a teacher (messaging user id, title) and
    // returns the chat screen to push; nothing pushes when it is unset or
    // returns null. The shell installs the chat kit's private chat
    // (shell/Routes.cpp).
    using PrivateChatMaker =
        std::function<std::shared_ptr<platform::ViewController>(const std::string& userId, const std::string& title)>;
    static PrivateChatMaker& privateChatMaker();

    HomeController();
    ~HomeController() override;

    // The login reply, set by the main screen before the view loads;
    // replaced by a successful pull-down re-login.
    std::shared_ptr<LogInResult> loginResult;
    // The main screen's tab bar.
    std::shared_ptr<SADock> dock;
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }
    void setDock(std::shared_ptr<SADock> d) { dock = std::move(d); }

    std::shared_ptr<SADockItem> homeItem;
    std::vector<std::shared_ptr<Student>> students;
    // Index into `students` of the current child; always in range while
    // there are children.
    std::size_t btnIndex = 0;
    std::shared_ptr<SignedInSession> app;
    // The current school's banners (the grid's).
    std::vector<std::shared_ptr<Advertising>>& _ads = grid_->_ads;
    std::string lastSchCode;
    bool isTableViewOpen = false;
    bool _reloading = false;
    // When a pull last brought the login reply again (the header's "上次更新").
    std::optional<double> lastRefreshed;
    std::shared_ptr<platform::Timer> timer;

    // The banners, the grid and the marks.
    HomeGrid& grid() { return *grid_; }

    // Views.
    std::shared_ptr<platform::ScrollView> myScrollView;
    std::shared_ptr<platform::PullRefreshHeader> refreshHeaderView;
    // The grid's banner pager, or its placeholder ("广告默认") without banners.
    std::shared_ptr<TS_CycleScrollView>& AdImageView = grid_->AdImageView;
    std::shared_ptr<platform::ImageView>& adPlaceholderView = grid_->adPlaceholderView;
    std::shared_ptr<platform::Button> userBtn;
    std::shared_ptr<platform::ImageView> userView;
    std::shared_ptr<platform::Label> nameLabel, schoolNameLabel, classNameLabel, teaNameLabel;
    std::shared_ptr<platform::Button> phoneBtn, noteBtn;
    std::shared_ptr<platform::Control> noticeView;
    std::shared_ptr<platform::ImageView> noticeMarkView;
    std::shared_ptr<NoticeView> noticeStrip;         // the current child's notices, or null
    std::shared_ptr<platform::Label> noNoticeLabel;  // "暂未发布学校通知"
    // The grid's area and buttons (tags 1000 … 3002, in grid order).
    std::shared_ptr<platform::ImageView>& downImageView = grid_->downImageView;
    std::vector<std::shared_ptr<HomeBtn>>& gridButtons = grid_->gridButtons;
    std::shared_ptr<NameButton> nameBtn;
    std::shared_ptr<platform::TableView> studentTableView;

    // The current child, or null without children.
    std::shared_ptr<Student> currentStudent() const;

    // --- loading and appearance
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // --- banners (the grid's)
    void initAdView();
    int numberOfPages() override;
    std::shared_ptr<platform::View> pageAtIndex(int index) override;
    void didClickPage(TS_CycleScrollView& pager, int index) override;

    // --- header, notice strip, switcher
    void addview();
    void addNoticeView();
    void refreshView();
    void rightBarButtonItemPressed();
    void removeStudentTableView();
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

    // --- actions
    void leftBarButtonItem1Pressed();
    void stuInfo();
    void phone();
    void sendNote();
    void Notice();
    void pressBtn(platform::Control& sender);
    void alertViewClickedButton(platform::AlertView&, int index) override;

    // --- notifications
    void receiveNotificationInfo(const platform::Notification&);
    void reloadStuInfo(const platform::Notification&);
    void reloadAdsInfo(const platform::Notification&);

    // --- grid and marks (the grid's; the screen opens what a button names)
    void initFunctionBtnWithStudent(const std::shared_ptr<Student>& student);
    void hideOrDisplayMarkViewIndex(std::size_t index);
    void judgeStudent();
    void hideOrDisplayMarkView();

    // --- push hand-off (its opener's)
    void dealWithNotificationInfo();

    // --- liveness beat and re-login
    void beatLiveness();
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
    void refreshHeaderDidTriggerRefresh(platform::PullRefreshHeader&) override;
    bool refreshHeaderIsLoading(platform::PullRefreshHeader&) override { return _reloading; }
    std::optional<double> refreshHeaderLastUpdated(platform::PullRefreshHeader&) override;

private:
    void showNoChildAlert();
    void push(const std::shared_ptr<platform::ViewController>& screen);
    // Pushes the route table's screen for `destination`, if it has one.
    template <class P>
    void open(const Destination<P>& destination, const RouteContext& context,
              const std::type_identity_t<P>& parameters) {
        if (auto screen = Router::shared().screenFor(destination, context, parameters)) push(screen);
    }
    void open(const Destination<>& destination, const RouteContext& context) {
        if (auto screen = Router::shared().screenFor(destination, context)) push(screen);
    }
    // Writes the child's codes into the signed-in state.
    void writeSignedInState(const Student* child);
    // The current child becomes `index`, as a row choice of the switcher.
    void selectStudent(std::size_t index);
    void fillHeader(const Student* child);
    void fillNoticeStrip(const std::shared_ptr<Student>& child);
    void updatePhoneButton();
    void updateGridTitles(const Student* child);
    void startOrPauseBanners(bool start);
    std::string schoolType() const;
    void relogin();
    void finishRelogin();
    // --- the grid's host
    double gridWidth() override;
    void showBannerPage(const std::shared_ptr<platform::ViewController>& page) override;
    std::string bannerParentCode() const override;
    std::string bannerUserType() const override;

    std::shared_ptr<HomePushOpener> pushOpener_;
};

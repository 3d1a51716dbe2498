// The parenting garden ("育儿园") of a kindergarten class: its articles a
// page at a time on the one paged list (pages under "page"), each row its
// title, its text without tags and "<MM-dd   HH:mm>   <author>". Each good
// first page saves its time under "HomeLandRefeshLastTime_<class>", which
// the Home tab reads for its red mark. A row opens Home_sch_InactiveDetail2:
// the title, the author and time, and the article's HTML (scripts taken
// out, links refused) sized to its text inside a scroll view.
//
// Opened from the Home grid through the route table (withRoute) or created
// with its default constructor with student set. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "schoollife/ActivityModels.h"

class Student;

class Home_sch_InactiveCell : public platform::TableViewCell {
public:
    Home_sch_InactiveCell(platform::CellStyle style, std::string reuseIdentifier);
    void setArticle(const Home_sch_inactive& article);
    std::shared_ptr<platform::Label> titleLabel, detailLabel, timeLabel;
};

class Home_sch_InactiveController : public RootViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<Home_sch_InactiveController> withRoute(const RouteContext& context);
    // The refresh key of `classCode`: "HomeLandRefeshLastTime_<code>".
    static std::string lastTimeKey(const std::string& classCode);

    std::shared_ptr<Student> student;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<Home_sch_inactive>> list;

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 91; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

// The plain-text article page: the same parts as Home_sch_InactiveDetail2,
// the article's text shown as it came (its markup not read) in a label
// 0.9 of the view wide. Nothing in the app opens it; a test builds it.
class Home_sch_InactiveDetail : public RootViewController {
public:
    std::shared_ptr<Home_sch_inactive> home_sch;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> titleLabel, createLabel, contentLabel;
    std::shared_ptr<platform::ImageView> fenGeXian;

    void viewDidLoad() override;
};

class Home_sch_InactiveDetail2 : public RootViewController, public platform::WebViewDelegate {
public:
    std::shared_ptr<Home_sch_inactive> home_sch;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> titleLabel, createLabel;
    std::shared_ptr<platform::ImageView> fenGeXian;
    std::shared_ptr<platform::WebView> contentWebView;

    void viewDidLoad() override;
    bool webViewShouldStartLoad(platform::WebView&, const platform::URLRequest&,
                                platform::WebNavigationType type) override;
    void webViewDidFinishLoad(platform::WebView&) override;
};

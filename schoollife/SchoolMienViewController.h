// The school mien ("校园风采"): the school's picture articles. The articles
// cached for the child's school show at once; the server is asked
// ("GETSCHOOLMIENS", with the time of the last refresh that brought
// articles) on a pull, or by itself 0.5 s after opening when the cache holds
// none. The server may answer with only the articles since that time, so a
// reply's articles are merged into those shown and cached (by article code,
// newest first), never put in their place; the time of the refresh is then
// saved under "SchoolMienRefeshLastTime_<school>", which the Home tab reads
// for its red mark. A row opens the article's page, SchoolSquareDetailController.
//
// Opened from the Home grid through the route table (withRoute) or created
// with its default constructor with student set; the request carries the
// signed-in parent's code (SignedInSession). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "common/SchoolMien.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "schoollife/detail/CachedPullList.h"

class Student;

class SchoolMienCell : public platform::TableViewCell {
public:
    SchoolMienCell(platform::CellStyle style, std::string reuseIdentifier);
    void setMien(const SchoolMien& mien);
    std::shared_ptr<platform::ImageView> backgroundPicture, pictorialImgView;
    std::shared_ptr<platform::Label> timeLabel, titleLabel, detailLabel, allLabel;
};

class SchoolMienViewController : public CachedPullList<SchoolMien> {
public:
    static constexpr const char* kNoTime = "1970-01-01 00:00:00";

    // Made by the route table from the opener's context.
    static std::shared_ptr<SchoolMienViewController> withRoute(const RouteContext& context);
    // The refresh key of `schoolCode`: "SchoolMienRefeshLastTime_<code>".
    static std::string lastTimeKey(const std::string& schoolCode);
    // `shown` with `fresh` merged in: an article of the same code is replaced,
    // the others kept; newest first.
    static std::vector<std::shared_ptr<SchoolMien>> merged(const std::vector<std::shared_ptr<SchoolMien>>& shown,
                                                           const std::vector<std::shared_ptr<SchoolMien>>& fresh);

    std::shared_ptr<Student> student;

    void viewDidLoad() override;
    void reloadTableViewDataSource() override;

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 302; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

private:
    std::string schoolCode() const;
};

// An article's page ("详情"), loaded from the server through the one file
// cache of web pages (CustomURLCache, installed once for every page of the
// app that uses it). A memory warning drops the pictures kept in memory,
// never the cached files.
class SchoolSquareDetailController : public RootViewController, public platform::WebViewDelegate {
public:
    std::string schPostCode;
    std::shared_ptr<platform::WebView> webView;

    SchoolSquareDetailController();
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoad(platform::WebView&, const platform::URLError&) override;
};

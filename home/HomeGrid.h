// The Home screen's banners, its 3 by 3 feature grid and the red marks.
//
// Banners: the current school's banners in a cycling pager (advancing only
// with two or more, and only while the screen shows), or the placeholder
// picture without any; a tapped banner opens its page ("L" and "R" its
// address, "K" the address with the parent's account). The grid: nine
// buttons (tags 1000 … 3002, row by row), the middle three titled for a
// school or a kindergarten child. The marks: each child's news against the
// times last seen (home/detail/HomeMarks.h), on the grid, the notice strip
// and the dock's Home item.
//
// The Home screen owns it and is its host: it gives the width, shows the
// pages a banner opens, and wires the grid's buttons to what they open.
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "widgets/TS_CycleScrollView.h"

class Advertising;
class HomeBtn;
class SADockItem;
class Student;

namespace platform {
class ImageView;
class ScrollView;
class ViewController;
}  // namespace platform

// The Home screen as the grid sees it.
class HomeGridHost {
public:
    virtual ~HomeGridHost() = default;
    // The width the banners and the grid fill (the screen's).
    virtual double gridWidth() = 0;
    // A banner's page, to be shown on the Home stack.
    virtual void showBannerPage(const std::shared_ptr<platform::ViewController>& page) = 0;
    // The account a "K" banner's address carries.
    virtual std::string bannerParentCode() const = 0;
    virtual std::string bannerUserType() const = 0;
};

class HomeGrid : public TS_CycleScrollViewDatasource, public TS_CycleScrollViewDelegate {
public:
    static constexpr const char* kBannerPlaceholder = "广告默认";
    static constexpr double kBannerHeight = 120;

    static bool isKindergarten(const Student* child);

    explicit HomeGrid(HomeGridHost& host);

    // Grid tables: entry n is the button in row n / 3, column n % 3.
    std::array<std::string, 9> nameList, imgList, k_nameList, k_imgList;
    // The newest-item times of the child whose marks were computed last.
    std::string schoolMienTime, noticeTime, classPostTime, homeWorkTime, payProjectTime, examResultTime, classLogTime,
        homeLandTime, weekPlanTime, questionnaireTime;

    // The current school's banners.
    std::vector<std::shared_ptr<Advertising>> _ads;
    std::shared_ptr<TS_CycleScrollView> AdImageView;
    std::shared_ptr<platform::ImageView> adPlaceholderView;  // "广告默认" when there are no banners
    std::shared_ptr<platform::ImageView> downImageView;
    std::vector<std::shared_ptr<HomeBtn>> gridButtons;  // tags 1000 … 3002, in grid order

    // --- banners
    // The banner area at the top of `scrollView`, the one built before gone;
    // `self` is this grid, owned with the screen (the pager's source).
    void initAdView(platform::ScrollView& scrollView, const std::shared_ptr<HomeGrid>& self);
    void startOrPauseBanners(bool start);
    int numberOfPages() override;
    std::shared_ptr<platform::View> pageAtIndex(int index) override;
    void didClickPage(TS_CycleScrollView& pager, int index) override;

    // --- grid
    // The grid below `top` in `scrollView`, titled for `student`.
    void initFunctionBtnWithStudent(const std::shared_ptr<Student>& student, platform::ScrollView& scrollView,
                                    double top);
    void updateGridTitles(const Student* child);

    // --- marks
    // Child `index`'s marks: its times kept, its `isMark` set.
    void hideOrDisplayMarkViewIndex(const std::vector<std::shared_ptr<Student>>& students, std::size_t index);
    // Every child's marks; the dock item's mark while any child has one.
    void judgeStudent(const std::vector<std::shared_ptr<Student>>& students,
                      const std::shared_ptr<SADockItem>& homeItem);
    // The current child's marks on the grid and on the notice strip.
    void hideOrDisplayMarkView(const std::vector<std::shared_ptr<Student>>& students, std::size_t current,
                               const std::shared_ptr<platform::ImageView>& noticeMarkView);

private:
    HomeGridHost& host_;
};

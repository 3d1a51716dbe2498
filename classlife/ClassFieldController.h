// The class circle of one class ("班级圈"): the class's posts, a page of 10
// at a time under a header picture of the class, with praise, comments
// (through the comment bar), deleting the parent's own posts, the photo
// browser with saving a picture to the album, and "发表" for a new post.
//
// Created with its default constructor; the opener sets student (may be
// null: opened from a notification), classCode and parent, and pushes it;
// the parent's code its requests carry is the signed-in parent's
// (SignedInSession). The first page is asked 0.5 s after the screen is built, and
// again 0.5 s after "NotificationAddNewClassFieldPost". A good first page
// saves the time under "ClassFieldRefeshLastTime_<class code>" for the Home
// tab's red mark.
//
// Every action acts on the post it was sent for (its code, captured when
// sent), not on whatever a reused cell shows when the reply comes, and finds
// that post by its code among the rows shown when the reply comes (a refresh
// may have replaced them meanwhile); a refused first page
// leaves a list that a pull can load again.
//
// Thread contract: main thread only; replies arrive there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/ClassField.h"
#include "classlife/ClassFieldCell.h"
#include "classlife/HcCustomKeyboard.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "common/ServerRequests.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/ProgressHUD.h"

class ClassFieldInfo;

class Parent;
class Student;

namespace route::param {
struct ClassFieldController;
}  // namespace route::param

class ClassFieldController : public RootViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public ClassFieldCellDelegate,
                             public HcCustomKeyboardDelegate,
                             public platform::PhotoBrowserDataSource,
                             public platform::AlertViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<ClassFieldController> withRoute(const RouteContext& context,
                                                           const route::param::ClassFieldController& parameters);

    static constexpr const char* kNewPostNotification = "NotificationAddNewClassFieldPost";
    static constexpr const char* kEmptyText = "您的班级圈还没有任何内容哦～";
    static constexpr int kDeleteAlertTag = 1000;

    ~ClassFieldController() override;

    // Set by the opener.
    std::shared_ptr<Student> student;
    std::string classCode;
    std::shared_ptr<Parent> parent;

    // "ClassFieldRefeshLastTime_<class code>".
    static std::string lastRefreshKey(const std::string& classCode);

    std::shared_ptr<platform::PagedList<ClassField>> list;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::ImageView> topImageView;
    std::vector<std::string> images;
    bool isAnonymous = false;
    std::shared_ptr<ClassField> commentedClassField;
    std::shared_ptr<ClassField> deletingClassField;
    std::shared_ptr<platform::ImageView> currentPhotoView;
    std::shared_ptr<platform::PhotoBrowser> photoBrowser;
    std::shared_ptr<platform::NavigationController> photoNavigation;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void reloadMyTableView();
    void publishStatus();
    void saveImageToAlbum();
    void dismissPhotos();

    // Table
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    // Post cells
    void pressZanBtn(ClassFieldCell& cell) override;
    void pressCommentBtn(ClassFieldCell& cell) override;
    void pressImageView(ClassFieldCell& cell) override;
    void pressdeleteBtn(ClassFieldCell& cell) override;
    void pressHeadPhotoView(ClassFieldCell& cell) override;

    // Comment bar
    void talkBtnClick(platform::TextView& textView) override;
    void anonymousBtnClick(HcCustomKeyboard& bar) override;

    // Photo browser
    int numberOfPhotos(platform::PhotoBrowser&) override;
    void loadPhoto(platform::PhotoBrowser&, int index, const std::shared_ptr<platform::ImageView>& page) override;

    void alertViewClickedButton(platform::AlertView& alert, int index) override;

protected:
    // What the member-posts twin (UserInfoFieldController) does otherwise.
    // The feed of a class: header row, "发表", last-refresh time, saving pictures.
    virtual bool isClassFeed() const { return true; }
    // The request of one page.
    virtual ServerRequest<std::shared_ptr<ClassFieldInfo>> pageRequest(const platform::Json& pageNumber) const;
    virtual const char* emptyText() const { return kEmptyText; }
    virtual std::string screenTitle() const { return "班级圈"; }
    // The signed-in parent's code: praiser, commenter, deleter, owner of posts.
    virtual std::string actorCode() const;
    // Blank comments are refused before sending.
    virtual bool checksBlankComments() const { return true; }
    bool hasHeaderRow() const { return isClassFeed(); }

private:
    int firstPostRow() const { return hasHeaderRow() ? 1 : 0; }
    std::shared_ptr<ClassField> postAtRow(int row) const;
    // The post of this code in the rows shown now: a reply acts on it, since
    // a refresh may have replaced every row since the request went out.
    std::shared_ptr<ClassField> shownPost(const std::string& classPostCode) const;
    void onLongPressPhoto(const std::shared_ptr<platform::ImageView>& page);

    platform::NotificationCenter::Token newPostToken_ = 0;
};

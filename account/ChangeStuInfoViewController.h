// The form on which a parent edits one child: photo, sex and birthday (the
// name, class and school are shown only). "保存" sends "MAINTAINSTUDENT" with
// the photo as the picture part "headPhoto", under the same request key as
// the parent's profile. The choices stay in the form until the server has
// accepted them; then they are written into the child, the photo's new
// server path with them, and "NotificationPassStuInfo" carries the child to
// the Home tab.
//
// The opener sets `student` and `image`. Main thread only; the
// save's reply arrives on the main loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/UI.h"

class Student;

inline constexpr const char* kNotificationPassStuInfo = "NotificationPassStuInfo";

class ChangeStuInfoViewController : public RootViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::ActionSheetDelegate,
                                    public platform::ImagePickerControllerDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<ChangeStuInfoViewController> withRoute(const RouteContext& context);

    static constexpr int kPhotoSheetTag = 100005;

    std::shared_ptr<Student> student;
    std::shared_ptr<platform::Image> image;

    std::shared_ptr<platform::TableView> myTableView;
    // School name, class name (grade and nickname), student code, name, sex, birthday: the
    // child as the screen found it.
    std::vector<std::string> detailList;
    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::DatePicker> datePicker;
    platform::IndexPath path;   // the birthday row
    platform::IndexPath index;  // the sex row
    std::string date;           // the last picked date
    std::shared_ptr<platform::ActionSheet> actionSheet;
    // The sex ("B", "G") and birthday the form shows; the child takes them
    // when a save succeeds.
    std::string chosenSex;
    std::string chosenBirthday;

    void viewDidLoad() override;
    // "保存".
    void saveStuInfo();
    // The date picker's value changed.
    void sure();
    // 0.75 s after a successful save.
    void back();
    void snapImage();
    void pickImage();
    static std::shared_ptr<platform::Image> imageWithImageSimple(const std::shared_ptr<platform::Image>& image,
                                                                 platform::Size newSize);

    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? 1 : 5; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath ip) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override { return ip.section == 0 ? 73 : 44; }
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.01 : 10; }
    double heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView& table, platform::IndexPath ip) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    void actionSheetClickedButton(platform::ActionSheet& sheet, int buttonIndex) override;
    void imagePickerControllerDidFinishPicking(platform::ImagePickerController& picker,
                                               const platform::ImagePickerInfo& info) override;

private:
    void removeDatePicker();
};

// "B" → "男", "G" → "女", anything else shows nothing.
std::string sexText(const std::string& code);

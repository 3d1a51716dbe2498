// The entry form of an activity ("参加活动"): a name, a description and one
// picture (camera or album, reduced to at most the screen's width), sent
// with "ENROLLSPLENDOR" and the picture as "headPhoto". The texts are taken
// as their editing ends, and "报名" ends the editing under way first. A
// missing name or description says "内容不能为空". A saved entry says
// "提交成功" and 0.75 s later opens the activity's entries (type 0); a
// refusal shows the server's message; a network failure says "网络连接失败"
// and takes the overlay down, the form kept.
//
// Created with its default constructor; the activity page sets activity and
// pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/Image.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "schoollife/ActivityModels.h"

class EnrollViewController : public RootViewController,
                             public platform::TextViewDelegate,
                             public platform::ActionSheetDelegate,
                             public platform::ImagePickerControllerDelegate {
public:
    static constexpr const char* kTitlePrompt = "输入参赛作品名称或参赛者...";
    static constexpr const char* kDetailPrompt = "输入参赛相关描述...";

    std::shared_ptr<Activity> activity;
    std::shared_ptr<platform::TextView> titleTextView, detailTextView;
    std::shared_ptr<platform::Button> imgBtn, submitButton;
    std::shared_ptr<platform::Image> myImg;
    std::string myTitle, myContent;

    void viewDidLoad() override;
    void addImage();
    void snapImage();
    void pickImage();
    // `image` redrawn at `size` (one pixel a point).
    static std::shared_ptr<platform::Image> imageWithImageSimple(const platform::Image& image, platform::Size size);
    void publishSta();
    void back();
    // What a touch outside the inputs does (ends editing); no view reports
    // one, since a view taking touches over the form would hide its inputs.
    void touchesBegan();

    void actionSheetClickedButton(platform::ActionSheet&, int index) override;
    void imagePickerControllerDidFinishPicking(platform::ImagePickerController&,
                                               const platform::ImagePickerInfo&) override;
    bool textViewShouldBeginEditing(platform::TextView&) override;
    void textViewDidEndEditing(platform::TextView&) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange, const std::string&) override;

private:
    void presentPicker(platform::ImagePickerSourceType source);
    bool sheetHasCamera_ = false;
};

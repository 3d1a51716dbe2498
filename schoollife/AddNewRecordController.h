// The help diary's composer ("发表记录"): one text and one to eight pictures,
// uploaded together with "ADDLOVETRACK" (accepted when the server says
// "操作成功"). No picture says "请至少上传一张图片", no text "内容不能为空";
// the prompt in the text view is no text. On success it says "提交成功",
// posts "NotificationAddNewLoveRecord" and returns to the diary; a refusal or
// a network failure leaves the form as it was, with the overlay down.
//
// Created with its default constructor; the diary calls setLove and pushes
// it. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "schoollife/CharityModels.h"
#include "widgets/AddNewImage.h"
#include "widgets/PostComposerForm.h"

class AddNewRecordController : public RootViewController, public platform::TextViewDelegate {
public:
    static constexpr const char* kPlaceholder = PostComposerForm::kPrompt;

    void setLove(std::shared_ptr<LoveAssist> assist) { love = std::move(assist); }

    std::shared_ptr<LoveAssist> love;
    std::optional<std::string> content;
    std::shared_ptr<platform::TextView> myTextView;
    std::shared_ptr<AddNewImage> newImage;
    std::shared_ptr<platform::Button> publishButton;

    void viewDidLoad() override;
    void publishSta();

    bool textViewShouldBeginEditing(platform::TextView&) override;
    void textViewDidEndEditing(platform::TextView&) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange, const std::string&) override;
};

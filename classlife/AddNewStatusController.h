// The class circle's post composer ("发表状态"): one text and up to eight
// pictures. "发表" sends "PUBLISHCLASSPOST" with the text last committed
// from the text view, then, when pictures were chosen, uploads them with
// "ADDCLASSPOSTPIC" for the post code the first reply returned. When all
// went through it posts "NotificationAddNewClassFieldPost" and leaves.
//
// After the post was created but its pictures were not, pressing "发表"
// again uploads the pictures for that same post: it never creates a second
// post.
//
// Created with its default constructor; the class circle sets classCode and
// authorCode (the parent's code) and pushes it. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextInput.h"
#include "widgets/AddNewImage.h"
#include "widgets/PostComposerForm.h"

class AddNewStatusController : public RootViewController, public platform::TextViewDelegate {
public:
    static constexpr const char* kPlaceholder = PostComposerForm::kPrompt;

    std::string classCode;
    std::string authorCode;

    std::shared_ptr<platform::TextView> myTextView;
    std::optional<std::string> content;
    std::shared_ptr<AddNewImage> newImage;
    std::shared_ptr<platform::Button> publishButton;
    std::shared_ptr<platform::Label> exitLabel;
    // The post the server created, while its pictures are still to go.
    std::string createdPostCode;

    void viewDidLoad() override;
    void publishSta();

    bool textViewShouldBeginEditing(platform::TextView&) override;
    void textViewDidEndEditing(platform::TextView&) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange, const std::string&) override;

private:
    void uploadPictures();
    void finish();
};

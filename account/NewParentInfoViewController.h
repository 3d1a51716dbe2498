// The signed-in parent's profile form: photo, signature, name, relation to
// the child, birthday, phone, e-mail and home address. "保存" sends
// "MAINTAINPARENT" with the photo as the picture part "headPhoto"; after a
// success the screen posts "NotificationPassParInfo" with the values as they
// now stand (the Personal tab copies them into its Parent). The screen
// changes nothing in the signed-in state and stores nothing.
//
// The opener sets the properties before the screen is shown. Main thread
// only; the save's reply arrives on the main loop.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/UI.h"

inline constexpr const char* kNotificationPassParInfo = "NotificationPassParInfo";

class NewParentInfoViewController : public RootViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::TextFieldDelegate,
                                    public platform::TextViewDelegate,
                                    public platform::ActionSheetDelegate,
                                    public platform::ImagePickerControllerDelegate,
                                    public platform::AlertViewDelegate {
public:
    // Made by the route table for the signed-in parent of the context's login
    // reply, with the context's picture as the photo shown.
    static std::shared_ptr<NewParentInfoViewController> withRoute(const RouteContext& context);

    // Set by the opener; a field's text also lands here when its editing ends.
    std::string parertName;
    std::string phoneNumber;
    std::string Relationship;
    std::shared_ptr<platform::Image> image;
    std::string email;
    std::string address;
    std::string birthday;  // "yyyy-MM-dd"
    std::string idiograph;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::Label> tipsLabel;
    std::shared_ptr<platform::Label> leftLabel;
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::TextField> signMsgTextField, nameTextField, relationTextField, numberTextField,
        emailTextField;
    std::shared_ptr<platform::TextView> homeAdressTextView;
    std::shared_ptr<platform::DatePicker> datePicker;
    platform::IndexPath path;
    std::string date;
    // The photo's server path from the last successful save.
    std::optional<std::string> imagePath;

    void viewDidLoad() override;
    // "保存".
    void save();
    // The date picker's value changed.
    void sure();
    // 0.75 s after a successful save.
    void back();
    void snapImage();
    void pickImage();
    void touchesBegan();
    static std::shared_ptr<platform::Image> imageWithImageSimple(const std::shared_ptr<platform::Image>& image,
                                                                 platform::Size newSize);

    // --- table
    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath ip) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override;
    double heightForHeader(platform::TableView&, int section) override;
    double heightForFooter(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView& table, platform::IndexPath ip) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    // --- inputs, sheet and picker
    bool textFieldShouldBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textViewShouldBeginEditing(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;
    void actionSheetClickedButton(platform::ActionSheet& sheet, int index) override;
    void imagePickerControllerDidFinishPicking(platform::ImagePickerController& picker,
                                               const platform::ImagePickerInfo& info) override;

private:
    std::shared_ptr<platform::TextField> makeField(platform::TableViewCell& cell, double width,
                                                   const std::string& text);
    void removeDatePicker();
    void resignAll();
    void moveTable(double y);
    std::string fieldText(const std::shared_ptr<platform::TextField>& field, const std::string& fallback) const;
    std::string addressText() const;
};

/*
 * Edits the signed-in parent's profile in a grouped table and submits it with the head photo.
 * withRoute prefills the string members from the login result and the image from the context.
 * cellForRow builds a text field or text view for each editable row, and the end-editing callbacks
 * copy edits back into those members. The birthday row opens a date picker that writes through
 * sure. save reads each value from its live control when there is one, otherwise from the member,
 * and uploads MAINTAINPARENT with the photo. On success, back posts every value in a notification.
 * Keyboard and picker handlers move the table and remove the picker.
 */
#include "account/NewParentInfoViewController.h"

#include "account/AccountOperations.h"
#include "account/detail/AccountSupport.h"
#include "common/LogInResult.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Dates.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "widgets/ChangeParentInfoTableViewCell.h"

using namespace platform;

namespace {

// The duration passed to View::animate for each table slide in moveTable.
constexpr double kSlide = 0.25;

// An optional profile value: the server takes "111" for "none".
std::string orNone(const std::string& text) {
    return text.empty() ? "111" : text;
}

}  // namespace

void NewParentInfoViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    double W = root->bounds().width(), H = root->bounds().height();
    title = "家长信息";
    root->backgroundColor = Color::rgb(245, 245, 245);
    auto saveItem = BarButtonItem::withTitle("保存", BarButtonStyle::Plain);
    saveItem->setAction(self<NewParentInfoViewController>(), &NewParentInfoViewController::save);
    navigationItem().rightBarButtonItem = saveItem;

    // As high as the view is when it shows (below the bar), not as when it loads.
    myTableView = std::make_shared<TableView>(Rect(0, 0, W, H), TableViewStyle::Grouped);
    // A flexible height lets the table follow the view's height after layout.
    myTableView->autoresizingMask = Autoresizing::FlexibleHeight;
    myTableView->registerCell(
        "Cell", [] { return std::make_shared<ChangeParentInfoTableViewCell>(CellStyle::Default, "Cell"); });
    myTableView->dataSource = self<NewParentInfoViewController>();
    myTableView->delegate = self<NewParentInfoViewController>();
    root->addSubview(myTableView);

    // The tip is a subview of the table at y 450, so it scrolls with the rows.
    tipsLabel = std::make_shared<Label>(Rect(10, 450, 300, 15));
    tipsLabel->backgroundColor = Color::clear();
    tipsLabel->text = "温馨提示:完善信息可以获得购物积分";
    tipsLabel->font = Font::system(15);
    tipsLabel->textColor = account::hex("#999999");
    myTableView->addSubview(tipsLabel);

    makeHUD("", root);
    myTableView->reloadData();
}

int NewParentInfoViewController::numberOfRows(TableView&, int section) {
    // Section 0 holds the photo and the signature. Section 1 holds name, relation, birthday,
    // phone, email and address.
    return section == 0 ? 2 : 6;
}

double NewParentInfoViewController::heightForRow(TableView&, IndexPath ip) {
    // The photo row is 73 points high. The address row is 88 points, to fit its 84-point text view
    // placed at y 4.
    if (ip.section == 0 && ip.row == 0) return 73;
    if (ip.section == 1 && ip.row == 5) return 88;
    return 44;
}

double NewParentInfoViewController::heightForHeader(TableView&, int section) {
    // Section 0 gets an almost-zero header and footer. Section 1 gets a 10-point header and an
    // 89-point footer.
    return section == 0 ? 0.01 : 10;
}

double NewParentInfoViewController::heightForFooter(TableView&, int section) {
    return section == 0 ? 0.01 : 89;
}

std::shared_ptr<TextField> NewParentInfoViewController::makeField(TableViewCell& cell, double width,
                                                                  const std::string& text) {
    // The field is 210 points wide and right-aligned, ending 10 points from the right edge: for a
    // width of 320 it spans x 100 to 310, at the cell's full height.
    auto field = std::make_shared<TextField>(Rect(width - 220, 0, 210, cell.frame().height()));
    field->textColor = account::hex("#4C4C4C");
    field->textAlignment = TextAlignment::Right;
    field->keyboardType = KeyboardType::Default;
    field->delegate = self<NewParentInfoViewController>();
    field->text = text;
    cell.contentView()->addSubview(field);
    return field;
}

std::shared_ptr<TableViewCell> NewParentInfoViewController::cellForRow(TableView& table, IndexPath ip) {
    // The "Cell" factory only makes ChangeParentInfoTableViewCell, which the cast relies on.
    auto cell = std::dynamic_pointer_cast<ChangeParentInfoTableViewCell>(table.dequeueReusableCell("Cell", ip));
    double W = view()->bounds().width();
    // A reused cell may come from another row: start from its plain state.
    cell->titleLabel->text.clear();
    cell->detailLabel->text.clear();
    // fieldRow and the address row take detailLabel out, so it is put back before this row decides
    // again.
    if (!cell->detailLabel->superview()) cell->addSubview(cell->detailLabel);

    auto fieldRow = [&](const std::string& rowTitle, std::shared_ptr<TextField>& field, const std::string& text,
                        double width) {
        cell->titleLabel->text = rowTitle;
        cell->detailLabel->removeFromSuperview();
        // Each member holds only the field made last for its row. The old field is taken out of
        // whatever cell held it before a new one is made, so a reused cell never keeps two.
        if (field) field->removeFromSuperview();
        // A new field starts from the member's text, so an edit survives a rebuild only after
        // textFieldDidEndEditing has copied it back.
        field = makeField(*cell, width, text);
    };

    if (ip.section == 0 && ip.row == 0) {
        // The photo row's label and image view are rebuilt the same way, and the image comes from
        // the image member.
        if (leftLabel) leftLabel->removeFromSuperview();
        if (imageView) imageView->removeFromSuperview();
        leftLabel = std::make_shared<Label>(Rect(10, 0, 120, 73));
        leftLabel->backgroundColor = Color::clear();
        leftLabel->text = "头像";
        leftLabel->textColor = account::hex("#999999");
        leftLabel->textAlignment = TextAlignment::Left;
        leftLabel->font = Font::system(16);
        imageView = std::make_shared<ImageView>(Rect(W - 70, 6.5, 60, 60));
        imageView->image = image;
        imageView->clipsToBounds = true;
        imageView->cornerRadius = 5;
        cell->contentView()->addSubview(leftLabel);
        cell->contentView()->addSubview(imageView);
    } else if (ip.section == 0) {
        // The signature row sizes its field against the cell's width, while the other rows use the
        // view's width.
        fieldRow("个性签名", signMsgTextField, idiograph, cell->frame().width());
    } else {
        switch (ip.row) {
            case 0:
                fieldRow("名字", nameTextField, parertName, W);
                break;
            case 1:
                fieldRow("关系", relationTextField, Relationship, W);
                break;
            case 2:
                cell->titleLabel->text = "生日";
                // The birthday row has no field; it is edited through the date picker opened in
                // didSelectRow.
                cell->detailLabel->text = birthday;
                break;
            case 3:
                fieldRow("手机号", numberTextField, phoneNumber, W);
                break;
            case 4:
                fieldRow("EMAIL", emailTextField, email, W);
                break;
            default: {
                cell->titleLabel->text = "家庭住址";
                cell->detailLabel->removeFromSuperview();
                // The address uses a text view, replaced like the fields, with the text from
                // address.
                if (homeAdressTextView) homeAdressTextView->removeFromSuperview();
                homeAdressTextView = std::make_shared<TextView>(Rect(W - 218, 4, 210, 84));
                homeAdressTextView->textColor = account::hex("#4C4C4C");
                homeAdressTextView->font = Font::system(16);
                homeAdressTextView->textAlignment = TextAlignment::Right;
                homeAdressTextView->backgroundColor = Color::clear();
                homeAdressTextView->delegate = self<NewParentInfoViewController>();
                homeAdressTextView->text = address;
                cell->contentView()->addSubview(homeAdressTextView);
                break;
            }
        }
    }
    return cell;
}

void NewParentInfoViewController::didSelectRow(TableView& table, IndexPath ip) {
    if (ip.section == 0 && ip.row == 0) {
        // The photo sheet's choice comes back through actionSheetClickedButton.
        account::showPhotoSheet(self<NewParentInfoViewController>(), view());
    } else if (ip.section == 1) {
        // Any tap in section 1 closes an open picker; only the birthday row, row 2, opens a new
        // one.
        removeDatePicker();
        if (ip.row == 2) {
            double W = view()->bounds().width(), H = view()->bounds().height();
            // The picker is 200 points high and sits at the bottom of the view, above the table.
            datePicker = account::makeDatePicker(Rect(0, H - 200, W, 200), account::hex("#F5F5F5"));
            datePicker->addTarget(self<NewParentInfoViewController>(), &NewParentInfoViewController::sure,
                                  ValueChanged);
            view()->addSubview(datePicker);
            // path keeps the birthday row so that sure can find its cell.
            path = ip;
        }
    }
    table.deselectRow(ip, true);
}

void NewParentInfoViewController::sure() {
    if (!datePicker) return;
    // Runs on every change of the wheel and formats the date as year-month-day.
    date = formatDate(datePicker->date, "yyyy-MM-dd");
    // If the row's cell is not on screen, nothing is updated here. The birthday member is still
    // set, so cellForRow shows the new date when the row is rebuilt.
    if (auto cell = std::dynamic_pointer_cast<ChangeParentInfoTableViewCell>(myTableView->cellForRow(path)))
        cell->detailLabel->text = date;
    birthday = date;
}

void NewParentInfoViewController::removeDatePicker() {
    if (datePicker) datePicker->removeFromSuperview();
    // After the reset, sure returns at once until a new picker is made.
    datePicker.reset();
}

void NewParentInfoViewController::resignAll() {
    // Fields whose rows were never built are null and are skipped.
    for (auto* field : {&signMsgTextField, &nameTextField, &relationTextField, &numberTextField, &emailTextField})
        if (*field) (*field)->resignFirstResponder();
    if (homeAdressTextView) homeAdressTextView->resignFirstResponder();
}

void NewParentInfoViewController::moveTable(double y) {
    auto table = myTableView;
    Rect bounds = view()->bounds();
    View::animate(kSlide, [table, y, bounds] { table->setFrame(Rect(0, y, bounds.width(), bounds.height())); });
}

bool NewParentInfoViewController::textFieldShouldBeginEditing(TextField& field) {
    removeDatePicker();
    // The email row lies lower, so it lifts the table 125 points instead of 80; the address text
    // view lifts it 175.
    moveTable(&field == emailTextField.get() ? -125 : -80);
    return true;
}

bool NewParentInfoViewController::textViewShouldBeginEditing(TextView&) {
    removeDatePicker();
    moveTable(-175);
    return true;
}

// Ending a drag closes every editor and the picker, and puts the table back at y 0.
void NewParentInfoViewController::scrollViewDidEndDragging(ScrollView&, bool) {
    resignAll();
    removeDatePicker();
    moveTable(0);
}

void NewParentInfoViewController::touchesBegan() {
    resignAll();
    removeDatePicker();
}

void NewParentInfoViewController::textFieldDidEndEditing(TextField& field) {
    if (&field == signMsgTextField.get())
        idiograph = field.text;
    else if (&field == nameTextField.get())
        parertName = field.text;
    else if (&field == relationTextField.get())
        Relationship = field.text;
    else if (&field == emailTextField.get())
        email = field.text;
    else if (&field == numberTextField.get())
        phoneNumber = field.text;
}

void NewParentInfoViewController::textViewDidEndEditing(TextView& textView) {
    address = textView.text;
}

void NewParentInfoViewController::actionSheetClickedButton(ActionSheet& sheet, int index) {
    auto source = account::photoSource(sheet, index);
    // When photoSource yields no source, the button press does nothing.
    if (!source) return;
    if (*source == ImagePickerSourceType::Camera)
        snapImage();
    else
        pickImage();
}

void NewParentInfoViewController::snapImage() {
    account::presentPicker(*this, self<NewParentInfoViewController>(), ImagePickerSourceType::Camera);
}

void NewParentInfoViewController::pickImage() {
    account::presentPicker(*this, self<NewParentInfoViewController>(), ImagePickerSourceType::PhotoLibrary);
}

std::shared_ptr<Image> NewParentInfoViewController::imageWithImageSimple(const std::shared_ptr<Image>& picture,
                                                                         Size newSize) {
    return account::scaledToWidth(picture, newSize);
}

void NewParentInfoViewController::imagePickerControllerDidFinishPicking(ImagePickerController& picker,
                                                                        const ImagePickerInfo& info) {
    // The scaled photo replaces both the member and the image shown, so save sends it.
    account::takePickedPhoto(picker, info,
                             guarded<NewParentInfoViewController>(
                                 [](NewParentInfoViewController& screen, const std::shared_ptr<Image>& scaled) {
                                     screen.image = scaled;
                                     if (screen.imageView) screen.imageView->image = scaled;
                                 }));
}

std::string NewParentInfoViewController::fieldText(const std::shared_ptr<TextField>& field,
                                                   const std::string& fallback) const {
    // The fallback covers rows whose control was never built, for example rows never scrolled into
    // view.
    return field ? field->text : fallback;
}

std::string NewParentInfoViewController::addressText() const {
    return homeAdressTextView ? homeAdressTextView->text : address;
}

void NewParentInfoViewController::save() {
    std::string name = fieldText(nameTextField, parertName);
    std::string relation = fieldText(relationTextField, Relationship);
    std::string phone = fieldText(numberTextField, phoneNumber);
    // The required values are checked in this order, and only the first empty one is reported.
    const char* missing = name.empty()       ? "请输入名字"
                          : relation.empty() ? "请输入关系"
                          : phone.empty()    ? "请输入手机号"
                                             : nullptr;
    if (missing) {
        std::make_shared<AlertView>("提示", missing, self<NewParentInfoViewController>(), "确定")->show();
        return;
    }
    showProgress("正在提交数据...");

    // The photo shown in the image view is preferred over the member.
    auto photo = imageView ? imageView->image : image;

    ServerRequests::uploadHeadPhoto(op::MAINTAINPARENT{.parentCode = SignedInSession::shared()->parentCode(),
                                                       .mobilePhone = phone,
                                                       .relation = relation,
                                                       .parentName = name,
                                                       .email = orNone(fieldText(emailTextField, email)),
                                                       .address = orNone(addressText()),
                                                       .birthday = orNone(birthday),
                                                       .idiograph = orNone(fieldText(signMsgTextField, idiograph))},
                                    photo,
                                    guarded<NewParentInfoViewController>([](NewParentInfoViewController& screen,
                                                                            const ResultOf<op::MAINTAINPARENT>& reply) {
                                        // A failure or refusal leaves the screen open with the
                                        // message shown.
                                        if (reply.networkFailure()) return screen.showMessage(kNetworkFailure);
                                        if (!reply.succeeded()) return screen.showMessage(reply.message, 1.0);
                                        // imagePath keeps the model of the reply; back posts it as
                                        // the empty text when there is none.
                                        screen.imagePath = reply.model();
                                        screen.HUD->mode = HUDMode::Text;
                                        screen.HUD->labelText = "提交成功";
                                        // After 0.75 s, back hides the progress and posts the
                                        // saved values.
                                        callAfter(0.75, screen.guarded(&NewParentInfoViewController::back));
                                    }));
}

void NewParentInfoViewController::back() {
    hideProgress();
    // The notification's sender is this screen; the info maps keys to strings and the image.
    std::map<std::string, std::any> info;
    info["mobilePhone"] = fieldText(numberTextField, phoneNumber);
    info["parentName"] = fieldText(nameTextField, parertName);
    info["relation"] = fieldText(relationTextField, Relationship);
    info["image"] = imageView ? imageView->image : image;
    // Every key goes, a missing value as the empty text.
    info["imagePath"] = imagePath.value_or("");
    info["birthday"] = birthday;
    info["email"] = fieldText(emailTextField, email);
    info["address"] = addressText();
    info["idiograph"] = fieldText(signMsgTextField, idiograph);
    NotificationCenter::defaultCenter().post(kNotificationPassParInfo,
                                             std::shared_ptr<ViewController>(shared_from_this()), std::move(info));
}

std::shared_ptr<NewParentInfoViewController> NewParentInfoViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<NewParentInfoViewController>();
    // parent is null when the context has no login result or the result is empty, and then every
    // string stays empty.
    auto parent = context.loginResult && context.loginResult->result ? context.loginResult->result->parent : nullptr;
    if (parent) {
        screen->parertName = parent->parentName;
        screen->phoneNumber = parent->mobilePhone;
        screen->Relationship = parent->relation;
        screen->email = parent->email;
        screen->address = parent->address;
        screen->birthday = parent->birthday;
        screen->idiograph = parent->idiograph;
    }
    // The image is taken from the context whether or not a parent was found.
    screen->image = context.image;
    return screen;
}

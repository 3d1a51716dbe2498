/*
 * Holds the address screens. AddressListController lists the stored addresses: in picks mode,
 * tapping a row posts the choice and pops, and manage and add buttons are shown; otherwise,
 * tapping a row opens EditAddressController. AddressFormController is the shared form, keeping one
 * name field, one phone field and one address view and placing them into table rows, with an
 * optional delete section. AddNewAddressController stores a new address under a fresh id, while
 * EditAddressController saves changes to an existing address or deletes it after a confirmation
 * alert. The list reloads from the store on each appearance, so changes made on a pushed form show
 * after it pops.
 */
#include "shop/AddressListController.h"

#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

OrderCell1::OrderCell1() : TableViewCell(CellStyle::Default) {
    selectionStyle = CellSelectionStyle::None;
    backgroundColor = Color::whiteColor();
    // Labels take the screen width less 45, so each ends 30 points short of the right edge.
    const double w = Screen::bounds().width();
    titleLabel = label(Rect(15, 5, w - 45, 30), 15, hex("4C4C49"));
    addSubview(titleLabel);
    addressLabel = label(Rect(15, 35, w - 45, 40), 13, hex("999999"));
    // numberOfLines 0 lets a long address wrap within its 40-point height.
    addressLabel->numberOfLines = 0;
    addSubview(addressLabel);
}

void AddressListController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "地址管理";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    const Rect vf = root->frame();
    // The table stops 108 points above the view's bottom. In picks mode, the 44-point add button
    // sits right below it.
    myTableView = std::make_shared<TableView>(Rect(0, 0, vf.width(), vf.height() - 64 - 44));
    myTableView->dataSource = self<AddressListController>();
    myTableView->delegate = self<AddressListController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    root->addSubview(myTableView);
    // Only in picks mode does the screen get the manage button and the add button.
    if (picks) {
        auto manage = BarButtonItem::withTitle("管理");
        manage->setAction(self<AddressListController>(), &AddressListController::manageAction);
        navigationItem().rightBarButtonItem = manage;
        auto add = std::make_shared<Button>(Rect(0, myTableView->frame().maxY(), vf.width(), 44));
        add->setBackgroundImage(Image::named("button_bg"));
        add->setTitle("添加新地址");
        add->addTarget(self<AddressListController>(), &AddressListController::addAction, TouchUpInside);
        root->addSubview(add);
    }
    makeHUD("", root);
    dataList = AddressBook::contacts();
}

void AddressListController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    // The list is read again on each appearance, so an address added, edited or deleted on a
    // pushed form shows once that form pops back.
    dataList = AddressBook::contacts();
    if (myTableView) myTableView->reloadData();
}

void AddressListController::addAction() {
    pushNext(std::make_shared<AddNewAddressController>());
}

void AddressListController::manageAction() {
    pushNext(std::make_shared<ManageAddressController>());
}

std::shared_ptr<TableViewCell> AddressListController::cellForRow(TableView&, IndexPath ip) {
    auto cell = std::make_shared<OrderCell1>();
    // Rows past the list end stay blank instead of indexing out of range.
    if (ip.row < static_cast<int>(dataList.size())) {
        const auto& c = *dataList[static_cast<std::size_t>(ip.row)];
        // Missing values show as empty text. Name and phone share the title line, with five spaces
        // between them.
        cell->titleLabel->text = c.name.value_or("") + "     " + c.tel.value_or("");
        cell->addressLabel->text = c.address.value_or("");
    }
    // The arrow marks rows that open the editor; rows in picks mode have none.
    if (!picks) cell->accessoryType = CellAccessory::DisclosureIndicator;
    return cell;
}

void AddressListController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    if (ip.row >= static_cast<int>(dataList.size())) return;
    auto address = dataList[static_cast<std::size_t>(ip.row)];
    if (!picks) {
        auto edit = std::make_shared<EditAddressController>();
        edit->info = address;
        pushNext(edit);
        return;
    }
    // The chosen address goes out under kSelectedAddress, with this screen as the sender and the
    // address under "info". The screen then pops back to its opener.
    NotificationCenter::defaultCenter().post(kSelectedAddress, std::any(this), {{"info", std::any(address)}});
    if (auto nav = navigationController()) nav->popViewController(true);
}

void AddressFormController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "地址";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    auto save = BarButtonItem::withTitle("保存");
    save->setAction(self<AddressFormController>(), &AddressFormController::saveAction);
    navigationItem().rightBarButtonItem = save;
    const Rect vf = root->frame();
    const double w = vf.width();
    // Both text fields come from one builder, so they line up at x 100 beside the row titles. Each
    // starts with its value from `initial`, or empty.
    auto field = [&](const std::optional<std::string>& text, const char* placeholder) {
        auto f = std::make_shared<TextField>(Rect(100, 10, w - 115, 30));
        f->font = Font::system(13);
        f->textColor = Color::rgb(139, 146, 149);
        f->returnKeyType = ReturnKeyType::Done;
        f->placeholder = placeholder;
        f->text = text.value_or("");
        return f;
    };
    // `initial` is read here, so a subclass must fill it before calling this viewDidLoad.
    nameTextField = field(initial.name, "收货人姓名");
    telTextField = field(initial.tel, "手机号码");
    addressTextView = std::make_shared<TextView>(Rect(100, 10, w - 115, 50));
    addressTextView->font = Font::system(13);
    addressTextView->textColor = Color::rgb(139, 146, 149);
    addressTextView->text = initial.address.value_or("");
    myTableView = std::make_shared<TableView>(Rect(0, 0, w, vf.height() - 64));
    myTableView->dataSource = self<AddressFormController>();
    myTableView->delegate = self<AddressFormController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    root->addSubview(myTableView);
    makeHUD("", root);
}

void AddressFormController::readInputs(ContactManInfo& into) const {
    // A value stays missing only when its input is empty and it was missing before. Example: on a
    // new form with the phone left blank, tel stays nullopt; on an edited address whose tel "123"
    // is cleared, tel becomes "".
    auto typed = [](const std::string& text, const std::optional<std::string>& before) -> std::optional<std::string> {
        if (text.empty() && !before) return std::nullopt;
        return text;
    };
    // What the inputs hold now, also what is still being typed.
    into.name = typed(nameTextField->text, initial.name);
    into.tel = typed(telTextField->text, initial.tel);
    into.address = typed(addressTextView->text, initial.address);
}

void AddressFormController::store(const std::shared_ptr<ContactManInfo>& contact) {
    // All three inputs give up the keyboard before saving, whatever the outcome.
    nameTextField->resignFirstResponder();
    telTextField->resignFirstResponder();
    addressTextView->resignFirstResponder();
    // On a refused save the form stays open with its text intact; only success pops.
    if (!AddressBook::save(contact)) {
        showMessage("保存失败");
        return;
    }
    if (auto nav = navigationController()) nav->popViewController(true);
}

int AddressFormController::numberOfSections(TableView&) {
    return hasDeleteRow() ? 2 : 1;
}

double AddressFormController::heightForRow(TableView&, IndexPath ip) {
    // Section 1 is the single 40-point delete row. Row 2 is 70 points tall to fit the multi-line
    // address view; the other rows are 50.
    if (ip.section == 1) return 40;
    return ip.row == 2 ? 70 : 50;
}

std::shared_ptr<TableViewCell> AddressFormController::cellForRow(TableView&, IndexPath ip) {
    auto cell = plainCell();
    if (ip.section == 1) {
        auto l = label(Rect(15, 0, 200, 40), 15, Color::red());
        l->text = "删除收货地址";
        cell->addSubview(l);
        return cell;
    }
    static const char* const titles[] = {"收 货  人：", "手机号码：", "地       址："};
    auto l = label(Rect(15, 0, 85, ip.row == 2 ? 70 : 50), 15, Color::black());
    // row % 3 keeps the lookup inside the three-entry title table for any row index.
    l->text = titles[ip.row % 3];
    cell->addSubview(l);
    // The form keeps one instance of each input and adds it to whichever cell is built for its
    // row, so typed text lives in the input, not in the cell.
    if (ip.row == 0) cell->addSubview(nameTextField);
    if (ip.row == 1) cell->addSubview(telTextField);
    if (ip.row == 2) cell->addSubview(addressTextView);
    return cell;
}

void AddressFormController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    // A tap on the delete section starts the delete flow. A tap anywhere else on a row focuses
    // that row's input.
    if (ip.section == 1) return deleteAction();
    if (ip.row == 0) nameTextField->becomeFirstResponder();
    if (ip.row == 1) telTextField->becomeFirstResponder();
    if (ip.row == 2) addressTextView->becomeFirstResponder();
}

void AddNewAddressController::saveAction() {
    auto contact = std::make_shared<ContactManInfo>();
    readInputs(*contact);
    // The id is chosen against a fresh read of the store, so it matches no id stored at that
    // moment.
    contact->objId = AddressBook::newObjId(AddressBook::contacts());
    store(contact);
}

void EditAddressController::viewDidLoad() {
    // The edited address is copied into `initial` before the base form builds its inputs from it.
    if (info) initial = *info;
    AddressFormController::viewDidLoad();
}

void EditAddressController::saveAction() {
    if (!info) return;
    // A copy is edited and saved. `info`, the same object the list holds, changes only after the
    // store accepts the copy, so a failed save leaves it untouched.
    auto changed = std::make_shared<ContactManInfo>(*info);
    readInputs(*changed);
    if (!AddressBook::save(changed)) {
        showMessage("保存失败");
        return;
    }
    *info = *changed;
    if (auto nav = navigationController()) nav->popViewController(true);
}

void EditAddressController::deleteAction() {
    // Deleting waits for confirmation. The alert has a cancel button and one other button, and
    // only that other button deletes.
    auto alert = std::make_shared<AlertView>("提示", "确定删除该收货地址吗？",
                                             // The alert's delegate.
                                             std::weak_ptr<AlertViewDelegate>(self<EditAddressController>()), "取消",
                                             std::vector<std::string>{"删除"});
    alert->show();
}

void EditAddressController::alertViewClickedButton(AlertView&, int index) {
    // Any index other than 1, or a missing address, leaves everything as it is.
    if (index != 1 || !info) return;
    // An address with no id is removed under the empty id.
    if (!AddressBook::remove(info->objId.value_or(""))) {
        showMessage("删除失败");
        return;
    }
    if (auto nav = navigationController()) nav->popViewController(true);
}

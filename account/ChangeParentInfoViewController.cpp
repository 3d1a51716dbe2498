/*
 * Shows the parent's photo, name, phone and relation in a four-row grouped table built from the
 * public fields, which the opener fills before the view loads. viewDidLoad wires "修改", builds the
 * table and subscribes to kNotificationPassParInfo. reloadValue then overwrites the fields from
 * each post and reloads the table. changeParentInfo hands the current values to a
 * NewParentInfoViewController.
 */
#include "account/ChangeParentInfoViewController.h"

#include "account/NewParentInfoViewController.h"
#include "widgets/ChangeParentInfoTableViewCell.h"

using namespace platform;

// Drops the observation added in viewDidLoad, so the notification center does not keep calling
// this screen after it is destroyed.
ChangeParentInfoViewController::~ChangeParentInfoViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ChangeParentInfoViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    title = "家长信息";
    root->backgroundColor = Color::whiteColor();
    auto change = BarButtonItem::withTitle("修改", BarButtonStyle::Plain);
    change->setAction(self<ChangeParentInfoViewController>(), &ChangeParentInfoViewController::changeParentInfo);
    navigationItem().rightBarButtonItem = change;

    myTableView = std::make_shared<TableView>(root->bounds(), TableViewStyle::Grouped);
    myTableView->registerCell(
        "Cell", [] { return std::make_shared<ChangeParentInfoTableViewCell>(CellStyle::Default, "Cell"); });
    myTableView->dataSource = self<ChangeParentInfoViewController>();
    myTableView->delegate = self<ChangeParentInfoViewController>();
    root->addSubview(myTableView);

    NotificationCenter::defaultCenter().addObserver(kNotificationPassParInfo,
                                                    guarded(&ChangeParentInfoViewController::reloadValue), this);
    myTableView->reloadData();
}

std::shared_ptr<TableViewCell> ChangeParentInfoViewController::cellForRow(TableView& table, IndexPath ip) {
    // Row 0 is built fresh on each call rather than dequeued. It is an 80-point row whose 60-point
    // image, rounded by a radius of 30 into a circle, ends 30 points from the right edge (x = W -
    // 90).
    if (ip.row == 0) {
        auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "PhotoCell");
        double W = view()->bounds().width();
        auto label = std::make_shared<Label>(Rect(5, 0, 120, 80));
        label->text = "头像";
        auto photo = std::make_shared<ImageView>(Rect(W - 90, 10, 60, 60));
        photo->image = image;
        photo->cornerRadius = 30;
        photo->clipsToBounds = true;
        cell->contentView()->addSubview(label);
        cell->contentView()->addSubview(photo);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ChangeParentInfoTableViewCell>(table.dequeueReusableCell("Cell", ip));
    // Rows 1 to 3 index these arrays with row - 1, so row 1 shows 名字 with parertName and row 3
    // shows 称谓 with Relationship. numberOfRows returns 4, which keeps the index within the three
    // entries.
    static const char* const titles[] = {"名字", "手机号", "称谓"};
    const std::string* values[] = {&parertName, &phoneNumber, &Relationship};
    cell->titleLabel->text = titles[ip.row - 1];
    cell->detailLabel->text = *values[ip.row - 1];
    return cell;
}

void ChangeParentInfoViewController::changeParentInfo() {
    auto form = std::make_shared<NewParentInfoViewController>();
    form->parertName = parertName;
    form->phoneNumber = phoneNumber;
    form->Relationship = Relationship;
    form->image = image;
    pushNext(form);
}

void ChangeParentInfoViewController::reloadValue(const Notification& notification) {
    // Only keys present in the post replace a value, so a post that carries just the name leaves
    // the phone, relation and photo as they were.
    if (auto v = notification.info<std::string>("parentName")) parertName = *v;
    if (auto v = notification.info<std::string>("mobilePhone")) phoneNumber = *v;
    if (auto v = notification.info<std::string>("relation")) Relationship = *v;
    if (auto v = notification.info<std::shared_ptr<Image>>("image")) image = *v;
    if (myTableView) myTableView->reloadData();
}

/*
 * Builds the cells and the base list screen for the Personal tab's second-level lists.
 * MoreSecondViewController shows `dataList` as rows of MoreTableViewCell. MoreTableViewCell2 adds
 * a switch that reports each change, with `index_row`, to its weakly held delegate.
 */
#include "personal/MoreSecondViewController.h"

#include "common/CustomMethod.h"
#include "platform/Screen.h"

using namespace platform;

MoreTableViewCell::MoreTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // The label spans the full 45-point row height, so its text is vertically centred in the row.
    label = std::make_shared<Label>(Rect(11, 0, 288, 45));
    label->backgroundColor = Color::clear();
    label->font = Font::system(16);
    label->textColor = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    addSubview(label);
}

MoreTableViewCell2::MoreTableViewCell2(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    auto& cm = CustomMethod::sharedMethod();
    label = std::make_shared<Label>(Rect(11, 0, 280, 45));
    label->backgroundColor = Color::clear();
    label->font = Font::system(16);
    label->textColor = cm.colorWithHexString("4c4c4c");
    addSubview(label);
    // Placed 71 points from the screen's right edge, whatever the cell's own width.
    mySwitch = std::make_shared<Switch>(Rect(Screen::bounds().width() - 71, 7, 51, 31));
    mySwitch->onTintColor = cm.colorWithHexString("97d16c");
    // Every new cell starts with its switch on. The opener sets the real state after creating it.
    mySwitch->setOn(true);
    // The cell owns its switch, so the switch never outlives it.
    mySwitch->addAction([this](Control&) { switchAction(); }, ControlEvent::ValueChanged, this);
    addSubview(mySwitch);
}

void MoreTableViewCell2::switchAction() {
    // Does nothing once the delegate is gone. The row reported is the one last stored in
    // `index_row`.
    if (auto d = delegate.lock()) d->changeSwitchValue(*this, index_row);
}

void MoreSecondViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    // As high as the view is when it shows (below the bar), not as when it loads.
    myTableView = std::make_shared<TableView>(root->bounds());
    myTableView->autoresizingMask = Autoresizing::FlexibleHeight;
    myTableView->backgroundColor = Color::white(240 / 255.0);
    // Removing the background view lets the grey backgroundColor show.
    myTableView->backgroundView = nullptr;
    myTableView->dataSource = self<MoreSecondViewController>();
    myTableView->delegate = self<MoreSecondViewController>();
    // The empty footer stops the table from drawing separator lines below the last row.
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    root->addSubview(myTableView);
    makeHUD("", root);
}

std::shared_ptr<TableViewCell> MoreSecondViewController::cellForRow(TableView& table, IndexPath ip) {
    // Dequeued without an index path, so a cell is created whenever none is free.
    auto cell = std::dynamic_pointer_cast<MoreTableViewCell>(table.dequeueReusableCell("cell"));
    if (!cell) cell = std::make_shared<MoreTableViewCell>(CellStyle::Default, "cell");
    // A row outside `dataList` keeps whatever text a reused cell had.
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < dataList.size())
        cell->label->text = dataList[static_cast<std::size_t>(ip.row)];
    cell->accessoryType = CellAccessory::DisclosureIndicator;
    return cell;
}

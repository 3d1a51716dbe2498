// Tables: cells made only for visible rows and reused by identifier,
// heights and headers, selection through the delegate, row changes.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::vector<std::string>> sections{{}};
    std::vector<std::string> selected, deselected;
    int made = 0;
    bool nullCells = false;
    std::optional<IndexPath> redirect;

    int numberOfSections(TableView&) override { return static_cast<int>(sections.size()); }
    int numberOfRows(TableView&, int s) override {
        return static_cast<int>(sections[static_cast<std::size_t>(s)].size());
    }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath ip) override {
        if (nullCells) return nullptr;
        auto cell = table.dequeueReusableCell("cellid");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Subtitle, "cellid");
            ++made;
        }
        cell->textLabel()->text = sections[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
        return cell;
    }
    std::optional<std::string> titleForHeader(TableView&, int s) override {
        if (sections.size() < 2) return std::nullopt;
        return "Section " + std::to_string(s);
    }
    double heightForRow(TableView&, IndexPath ip) override {
        ++heightsAsked;
        return ip.row == 0 ? 60 : 44;
    }
    int heightsAsked = 0;
    std::optional<IndexPath> willSelectRow(TableView&, IndexPath ip) override { return redirect ? redirect : ip; }
    void didSelectRow(TableView& t, IndexPath ip) override { selected.push_back(name(ip)); }
    void didDeselectRow(TableView&, IndexPath ip) override { deselected.push_back(name(ip)); }
    std::string name(IndexPath ip) {
        return sections[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
    }
};

class UiTableTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window_ = makeWindow();
        table_ = std::make_shared<TableView>(Rect(0, 0, 320, 440));
        rows_ = std::make_shared<Rows>();
        for (int i = 0; i < 100; ++i) rows_->sections[0].push_back("row " + std::to_string(i));
        table_->dataSource = rows_;
        table_->delegate = rows_;
        window_->addSubview(table_);
        ui.run();  // the first layout pass loads the table
    }
    std::shared_ptr<Window> window_;
    std::shared_ptr<TableView> table_;
    std::shared_ptr<Rows> rows_;
};

TEST_F(UiTableTest, OnlyVisibleRowsHaveCellsAndScrolledOutCellsAreReused) {
    // 60 + 9 x 44 = 456 > 440: rows 0-9 are visible.
    EXPECT_EQ(table_->visibleCells().size(), 10u);
    EXPECT_EQ(rows_->made, 10);
    EXPECT_EQ(table_->contentSize.height, 60 + 99 * 44);
    EXPECT_EQ(table_->rectForRow({0, 2}), Rect(0, 104, 320, 44));
    EXPECT_TRUE(ui.sees("row 9"));
    EXPECT_FALSE(ui.sees("row 10"));

    table_->setContentOffset({0, 60 + 44 * 19});  // rows 20-29
    EXPECT_EQ(rows_->made, 10) << "ten cells came back from the pool";
    EXPECT_EQ(table_->cellForRow({0, 20})->textLabel()->text, "row 20");
    EXPECT_EQ(table_->cellForRow({0, 5}), nullptr);
    EXPECT_EQ(table_->pooledCells("cellid"), 0u);
    // One row further: row 20 leaves, its cell shows row 30.
    auto first = table_->cellForRow({0, 20});
    table_->setContentOffset({0, 60 + 44 * 20});
    EXPECT_EQ(table_->cellForRow({0, 30}), first);
    EXPECT_EQ(first->textLabel()->text, "row 30");
    EXPECT_EQ(rows_->made, 10);
    EXPECT_EQ(table_->cellsRequested(), 21u);
}

// A data source that keeps a cell per row (a chat's) never dequeues: the
// pool holds each cell once and no more than its bound, however often the
// rows scroll out and back, and a cell given again while pooled is not
// handed out as reusable.
TEST_F(UiTableTest, APoolHoldsEachCellOnceAndNoMoreThanItsBound) {
    struct Kept : TableViewDataSource {
        std::vector<std::shared_ptr<TableViewCell>> cells;
        int numberOfRows(TableView&, int) override { return static_cast<int>(cells.size()); }
        std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath ip) override {
            return cells[static_cast<std::size_t>(ip.row)];
        }
    };
    auto kept = std::make_shared<Kept>();
    for (int i = 0; i < 400; ++i) kept->cells.push_back(std::make_shared<TableViewCell>(CellStyle::Default, "kept"));
    table_->dataSource = kept;
    table_->reloadData();
    for (int pass = 0; pass < 3; ++pass) {
        for (int row = 0; row < 400; row += 5) table_->scrollToRow({0, row}, ScrollPosition::Top, false);
        table_->scrollToRow({0, 0}, ScrollPosition::Top, false);
    }
    EXPECT_LE(table_->pooledCells("kept"), TableView::kMostPooledCells);
    auto shown = table_->visibleCells();
    while (auto pooled = table_->dequeueReusableCell("kept"))
        EXPECT_EQ(std::find(shown.begin(), shown.end(), pooled), shown.end()) << "a cell in view came out of the pool";
}

TEST_F(UiTableTest, TappingRowsSelectsThroughTheDelegate) {
    EXPECT_TRUE(ui.tapRow("row 3"));
    EXPECT_TRUE(ui.tapRow(*table_, {0, 50}));  // scrolled into view first
    EXPECT_EQ(rows_->selected, (std::vector<std::string>{"row 3", "row 50"}));
    EXPECT_EQ(rows_->deselected, std::vector<std::string>{"row 3"});
    EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{0, 50}));
    EXPECT_TRUE(table_->cellForRow({0, 50})->isSelected());
    table_->deselectRow({0, 50}, true);
    EXPECT_FALSE(table_->indexPathForSelectedRow());
    EXPECT_FALSE(table_->cellForRow({0, 50})->isSelected());

    rows_->redirect = IndexPath{0, 51};
    ui.tapRow(*table_, {0, 50});
    EXPECT_EQ(rows_->selected.back(), "row 51");
    table_->allowsSelection = false;
    EXPECT_FALSE(table_->simulateTapRow({0, 1}));
    EXPECT_FALSE(table_->simulateTapRow({3, 1}));  // no such section
}

TEST_F(UiTableTest, SectionsHeadersAndRowChanges) {
    rows_->sections = {{"a", "b"}, {"c"}};
    table_->reloadData();
    EXPECT_EQ(table_->numberOfSections(), 2);
    EXPECT_EQ(table_->rectForHeader(1), Rect(0, 22 + 60 + 44, 320, 22));
    auto header = std::dynamic_pointer_cast<Label>(table_->headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text, "Section 1");

    rows_->sections[1].push_back("d");
    table_->insertRows({{1, 1}}, RowAnimation::Fade);
    EXPECT_EQ(table_->numberOfRows(1), 2);
    EXPECT_TRUE(ui.sees("d"));
    rows_->sections[0].erase(rows_->sections[0].begin());
    table_->deleteRows({{0, 0}}, RowAnimation::Automatic);
    EXPECT_EQ(table_->numberOfRows(0), 1);
    EXPECT_FALSE(ui.sees("a"));
    EXPECT_EQ(table_->cellForRow({9, 9}), nullptr);
    EXPECT_EQ(table_->rectForRow({0, 7}), Rect());
}

// A row added at the end (a chat's new message) costs the same however many
// rows the table holds: only its height is asked, the rows above keep their
// places and cells, and what follows (a later section, the footer) moves down.
TEST_F(UiTableTest, RowsAddedAtTheEndAreLaidOutAloneWhateverTheTableHolds) {
    for (std::size_t held : {10u, 10000u}) {
        rows_->sections = {{}, {"tail a", "tail b"}};
        for (std::size_t i = 0; i < held; ++i) rows_->sections[0].push_back("row " + std::to_string(i));
        auto footer = std::make_shared<View>(Rect(0, 0, 320, 30));
        table_->setTableFooterView(footer);
        table_->reloadData();
        table_->setContentOffset({0, std::max(0.0, table_->contentSize.height - 440)});
        const double height = table_->contentSize.height;
        const Rect tailHeader = table_->rectForHeader(1), tailRow = table_->rectForRow({1, 1});
        auto shownTail = table_->cellForRow({1, 1});
        ASSERT_TRUE(shownTail);
        const std::size_t requested = table_->cellsRequested();
        rows_->heightsAsked = 0;

        const int at = static_cast<int>(held);
        rows_->sections[0].push_back("new");
        table_->insertRows({{0, at}}, RowAnimation::None);
        EXPECT_EQ(rows_->heightsAsked, 1) << held << " rows held";
        EXPECT_EQ(table_->numberOfRows(0), at + 1);
        EXPECT_EQ(table_->rectForRow({0, at}), Rect(0, table_->rectForRow({0, at - 1}).maxY(), 320, 44));
        EXPECT_EQ(table_->contentSize.height, height + 44);
        EXPECT_EQ(table_->rectForHeader(1), Rect(0, tailHeader.y() + 44, 320, tailHeader.height()));
        EXPECT_EQ(table_->rectForRow({1, 1}), Rect(0, tailRow.y() + 44, 320, 44));
        EXPECT_EQ(footer->frame().y(), height - 30 + 44);
        // The tail's cell stayed and moved with its row; the new row shows.
        EXPECT_EQ(table_->cellForRow({1, 1}), shownTail);
        EXPECT_EQ(shownTail->frame(), table_->rectForRow({1, 1}));
        EXPECT_LE(table_->cellsRequested() - requested, 1u);
        EXPECT_TRUE(ui.sees("new"));

        // Anything but an append (here a row in the middle) lays the table
        // out again, and it ends as a reload would.
        rows_->sections[0].insert(rows_->sections[0].begin() + 1, "middle");
        table_->insertRows({{0, 1}}, RowAnimation::None);
        EXPECT_EQ(table_->numberOfRows(0), at + 2);
        EXPECT_EQ(table_->contentSize.height, height + 88);
        EXPECT_EQ(table_->rectForRow({0, 2}), Rect(0, 22 + 60 + 44, 320, 44));
        // A list told of rows it was not given is laid out again from its source.
        table_->insertRows({{0, at + 5}}, RowAnimation::None);
        EXPECT_EQ(table_->numberOfRows(0), at + 2);
    }
}

TEST_F(UiTableTest, ADataSourceWithoutACellGetsAnEmptyRow) {
    rows_->nullCells = true;
    table_->reloadData();
    EXPECT_EQ(table_->visibleCells().size(), 10u);
    EXPECT_EQ(table_->cellForRow({0, 0})->textLabel()->text, "");
}

TEST_F(UiTableTest, ScrollToRowPlacesTheRowWithinTheContent) {
    table_->scrollToRow({0, 99}, ScrollPosition::Top, false);
    // The last row cannot come to the top: the content ends first.
    EXPECT_EQ(table_->contentOffset().y, table_->contentSize.height - 440);
    table_->scrollToRow({0, 10}, ScrollPosition::Top, false);
    EXPECT_EQ(table_->contentOffset().y, 60 + 9 * 44);
    EXPECT_TRUE(ui.sees("row 10"));
}

}  // namespace

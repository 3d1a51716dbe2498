// A table: sections of rows in one scrolling column, with headers, footers,
// selection, and cells reused by identifier.
//
// Only the rows inside the visible bounds (content offset to offset + height)
// have cells. reloadData() and every scroll put the cells that left the
// visible bounds into the reuse pool of their identifier and ask the data
// source for cells of the rows that came in; the data source takes cells
// back with dequeueReusableCell(). A pool holds each cell once and at most
// kMostPooledCells of an identifier (a data source that keeps its own cells
// never takes them back). Heights, headers and footers come from the
// delegate (by default rowHeight, and 22 points for a titled section header).
// A data source that gives index titles gets the index strip: a column of
// the titles at the right edge of the visible bounds (it does not scroll),
// each a button that scrolls its section to the top.
// Main thread only.
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace platform {

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class CellStyle { Default, Value1, Value2, Subtitle };
enum class CellAccessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class CellSelectionStyle { None, Blue, Gray, Default };
enum class SeparatorStyle { None, SingleLine, SingleLineEtched };
enum class RowAnimation { None, Fade, Right, Left, Top, Bottom, Middle, Automatic };
enum class ScrollPosition { None, Top, Middle, Bottom };
enum class CellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
public:
    explicit TableViewCell(CellStyle style = CellStyle::Default, std::string reuseIdentifier = {});

    const CellStyle style;
    const std::string reuseIdentifier;

    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel() const { return textLabel_; }
    // Null for the default style.
    std::shared_ptr<Label> detailTextLabel() const { return detailTextLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    CellAccessory accessoryType = CellAccessory::None;
    std::shared_ptr<View> accessoryView;
    CellSelectionStyle selectionStyle = CellSelectionStyle::Blue;
    std::shared_ptr<View> backgroundView, selectedBackgroundView;

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated) { highlighted_ = highlighted; }
    // Called when the cell is taken from the reuse pool.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    std::string describe() const override;

private:
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_, detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath) = 0;
    virtual std::optional<std::string> titleForHeader(TableView&, int section) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView&, int section) { return std::nullopt; }
    // The titles of the index strip, top to bottom (none: no strip).
    virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
    // The section the index title at `index` leads to.
    virtual int sectionForSectionIndexTitle(TableView&, const std::string& /*title*/, int index) { return index; }
    virtual bool canEditRow(TableView&, IndexPath) { return false; }
    virtual void commitEditing(TableView&, CellEditingStyle, IndexPath) {}
};

class TableViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual double heightForRow(TableView& table, IndexPath);
    virtual double heightForHeader(TableView& table, int section);
    virtual double heightForFooter(TableView& table, int section);
    virtual std::shared_ptr<View> viewForHeader(TableView&, int section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int section) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    // The row's cell left the visible bounds (a scroll; not a reload).
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, IndexPath) {}
    // Nothing to refuse the selection.
    virtual std::optional<IndexPath> willSelectRow(TableView&, IndexPath ip) { return ip; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
};

// The index strip of a table: one button per index title.
class TableSectionIndex : public View {
public:
    static constexpr double kWidth = 16;
    static constexpr double kEntryHeight = 15;
    using View::View;
    std::vector<std::shared_ptr<Button>> entries;
};

class TableView : public ScrollView {
public:
    // The reuse pool keeps at most this many cells of one identifier.
    static constexpr std::size_t kMostPooledCells = 64;
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

    const TableViewStyle style;
    std::weak_ptr<TableViewDataSource> dataSource;
    // The table's delegate is its scroll delegate (ScrollView::delegate); it
    // answers the table questions when it is a TableViewDelegate.
    std::shared_ptr<TableViewDelegate> tableDelegate() const;

    double rowHeight = 44;
    double sectionHeaderHeight = -1;  // negative: 22 for a titled header, else 0 (plain) or 10 (grouped)
    double sectionFooterHeight = -1;  // negative: 0 (plain) or 10 (grouped)
    SeparatorStyle separatorStyle = SeparatorStyle::SingleLine;
    Color separatorColor = Color::lightGray();
    bool allowsSelection = true;
    bool editing = false;

    std::shared_ptr<View> tableHeaderView() const { return headerView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    std::shared_ptr<View> backgroundView;

    // Cells of `identifier` made by `factory` when the pool is empty.
    void registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory);
    template <class Cell>
    void registerClass(const std::string& identifier) {
        registerCell(identifier, [identifier] { return std::make_shared<Cell>(CellStyle::Default, identifier); });
    }
    // A pooled cell of `identifier` (prepared for reuse), else a registered
    // one, else null.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    // As above, but never null: a default-style cell when nothing is registered.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, IndexPath);

    void reloadData();
    void reloadRows(const std::vector<IndexPath>& rows, RowAnimation animation);
    void reloadSections(const std::vector<int>& sections, RowAnimation animation);
    // The data source has already changed; the table follows it. Rows added
    // at the ends of their sections (a new message under a chat) are laid
    // out alone, the rows above keeping their places and cells: the cost is
    // the rows added, not the rows held. Anything else reloads.
    void insertRows(const std::vector<IndexPath>& rows, RowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& rows, RowAnimation animation);

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRows(int section) const;
    Rect rectForRow(IndexPath ip) const;
    Rect rectForHeader(int section) const;
    // The cell of a visible row, or null.
    std::shared_ptr<TableViewCell> cellForRow(IndexPath ip) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::shared_ptr<View> headerViewForSection(int section) const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    // Programmatic selection tells no delegate.
    void selectRow(IndexPath ip, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectRow(IndexPath ip, bool animated);
    void scrollToRow(IndexPath ip, ScrollPosition position, bool animated);
    // Scrolls so that `section` starts at the top of the visible part (as
    // far as the content allows).
    void scrollToSection(int section, bool animated);
    // The index strip, or null when the data source gives no index titles.
    std::shared_ptr<TableSectionIndex> sectionIndex() const { return index_; }

    // What a finger does: taps the row (scrolled into view first); the
    // delegate hears will-select, the old row's deselection and did-select.
    bool simulateTapRow(IndexPath ip);

    // How many cells the table has made or taken from its data source in all.
    std::size_t cellsRequested() const { return cellsRequested_; }
    std::size_t pooledCells(const std::string& identifier) const;

    void setFrame(Rect frame) override;
    void layoutSubviews() override;

protected:
    void contentOffsetChanged() override {
        updateVisibleCells();
        placeSectionIndex();
    }

private:
    struct Section {
        double headerY = 0, headerHeight = 0, footerHeight = 0;
        std::vector<double> rowY, rowHeight;
        std::shared_ptr<View> header, footer;
    };
    void computeLayout();
    // insertRows' fast way: false (nothing done) unless every row is added at
    // the end of its section and the data source agrees.
    bool appendRows(const std::vector<IndexPath>& rows);
    void updateVisibleCells();
    bool validIndex(IndexPath ip) const;
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void unpool(const std::shared_ptr<TableViewCell>& cell);
    void rebuildSectionIndex();
    void placeSectionIndex();

    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<std::string, std::function<std::shared_ptr<TableViewCell>()>> factories_;
    std::shared_ptr<View> headerView_, footerView_;
    std::shared_ptr<TableSectionIndex> index_;
    std::optional<IndexPath> selected_;
    std::size_t cellsRequested_ = 0;
    bool loaded_ = false;
    bool updating_ = false;
};

}  // namespace platform

/*
 * Lays out a table as one scrolling column and keeps cells only for the rows in view.
 * computeLayout() turns the delegate's heights into a y position for every header, row and footer.
 * updateVisibleCells() uses those positions on each scroll to recycle cells that left the bounds
 * into per-identifier pools, and asks the data source for cells of rows that came in. appendRows()
 * lays out only rows added at section ends, shifting later sections down instead of rebuilding the
 * layout. Selection lives in selected_ and is put onto whatever cell shows that row, and the index
 * strip is rebuilt on each reload and kept fixed at the right edge.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/MainThread.h"

namespace platform {

namespace {
// Delegate heights pass through here, so NaN, infinity, zero or negative all become 0 and cannot
// corrupt the running y sums; for example -5 gives 0 and 30 stays 30.
double sane(double v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}
}  // namespace

// ---------------------------------------------------------------- cells

TableViewCell::TableViewCell(CellStyle s, std::string identifier)
    : View(Rect(0, 0, 320, 44)), style(s), reuseIdentifier(std::move(identifier)) {
    // The content view covers the whole cell, and the image and labels go inside it so that
    // layoutSubviews can narrow it for an accessory without moving them one by one.
    backgroundColor = Color::whiteColor();
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    textLabel_ = std::make_shared<Label>();
    textLabel_->font = Font::system(18);
    contentView_->addSubview(textLabel_);
    // Only non-default styles get a detail label, which is why detailTextLabel() is null for
    // Default; Subtitle uses a 12-point second line, and the other styles use 17 points.
    if (style != CellStyle::Default) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->font = Font::system(style == CellStyle::Subtitle ? 12 : 17);
        if (style == CellStyle::Value1) detailTextLabel_->textColor = Color::rgb(142, 142, 147);
        contentView_->addSubview(detailTextLabel_);
    }
}

// The selected flag is stored even when selectionStyle is None; the style only decides whether the
// labels and image show as highlighted.
void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    bool shows = selected && selectionStyle != CellSelectionStyle::None;
    textLabel_->highlighted = shows;
    if (detailTextLabel_) detailTextLabel_->highlighted = shows;
    imageView_->highlighted = shows;
}

// Accessory room is taken from the right first: a view uses its own width plus a 15-point margin,
// and a type without a view reserves 33 points. With a 320-wide cell and a 20-wide accessory view,
// accessoryWidth is 35, the view sits at x 285 and the content view is 285 wide.
void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    double accessoryWidth = 0;
    if (accessoryView) {
        // The accessory view is added to the cell, not the content view, so it stays outside the
        // narrowed content area.
        if (accessoryView->superview() != this) addSubview(accessoryView);
        Rect a = accessoryView->frame();
        accessoryWidth = a.width() + 15;
        accessoryView->setFrame(Rect(b.width() - accessoryWidth, (b.height() - a.height()) / 2, a.width(), a.height()));
    } else if (accessoryType != CellAccessory::None) {
        accessoryWidth = 33;
    }
    contentView_->setFrame(Rect(0, 0, std::max(0.0, b.width() - accessoryWidth), b.height()));
    if (backgroundView) backgroundView->setFrame(b);
    double cw = contentView_->frame().width(), h = b.height();
    double x = 15;
    if (auto img = imageView_->image) {
        Size s = img->size();
        imageView_->setFrame(Rect(15, (h - s.height) / 2, s.width, s.height));
        // Text starts after a 15-point margin, the image and another 15 points; with no image it
        // starts at 15.
        x = 15 + s.width + 15;
    } else {
        imageView_->setFrame(Rect(0, 0, 0, 0));
    }
    double w = std::max(0.0, cw - x - 15);
    // Subtitle stacks the two lines, each one line high, and centres the pair vertically in the
    // cell.
    if (style == CellStyle::Subtitle && detailTextLabel_) {
        double th = textLabel_->font.lineHeight(), dh = detailTextLabel_->font.lineHeight();
        double top = (h - th - dh) / 2;
        textLabel_->setFrame(Rect(x, top, w, th));
        detailTextLabel_->setFrame(Rect(x, top + th, w, dh));
    } else if (detailTextLabel_) {
        // Other styles put the detail text on the right at its measured width, capped at the space
        // there is. With w 290 and detail text 80 wide, the detail starts at x + 210 and the title
        // gets 210.
        double dw = std::min(w, measureText(detailTextLabel_->text, detailTextLabel_->font).width);
        textLabel_->setFrame(Rect(x, 0, std::max(0.0, w - dw), h));
        detailTextLabel_->setFrame(Rect(x + w - dw, 0, dw, h));
    } else {
        textLabel_->setFrame(Rect(x, 0, w, h));
    }
}

std::string TableViewCell::describe() const {
    std::string s = View::describe();
    if (!reuseIdentifier.empty()) s += " id=" + reuseIdentifier;
    if (selected_) s += " selected";
    if (accessoryType == CellAccessory::DisclosureIndicator) s += " >";
    if (accessoryType == CellAccessory::Checkmark) s += " checked";
    return s;
}

// ---------------------------------------------------------------- delegate defaults

double TableViewDelegate::heightForRow(TableView& table, IndexPath) {
    return table.rowHeight;
}

// A non-negative sectionHeaderHeight overrides everything, so 0 hides all headers. Otherwise a
// section is titled if the data source gives a title or this delegate (through its overrides)
// gives a view.
double TableViewDelegate::heightForHeader(TableView& table, int section) {
    if (table.sectionHeaderHeight >= 0) return table.sectionHeaderHeight;
    auto ds = table.dataSource.lock();
    bool titled = (ds && ds->titleForHeader(table, section)) || viewForHeader(table, section);
    if (titled) return 22;
    return table.style == TableViewStyle::Grouped ? 10 : 0;
}

double TableViewDelegate::heightForFooter(TableView& table, int section) {
    if (table.sectionFooterHeight >= 0) return table.sectionFooterHeight;
    return table.style == TableViewStyle::Grouped ? 10 : 0;
}

namespace {
// Answers for a table without a table delegate.
class DefaultTableDelegate : public TableViewDelegate {};
}  // namespace

// ---------------------------------------------------------------- table

TableView::TableView(Rect frame, TableViewStyle s) : ScrollView(frame), style(s) {
    alwaysBounceVertical = true;
}

std::shared_ptr<TableViewDelegate> TableView::tableDelegate() const {
    // The cast gives null both when the delegate is gone and when it is only a plain scroll
    // delegate.
    return std::dynamic_pointer_cast<TableViewDelegate>(delegate.lock());
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (headerView_) headerView_->removeFromSuperview();
    headerView_ = std::move(view);
    if (headerView_) addSubview(headerView_);
    // Once data is loaded, a new header changes every row's y, so the whole layout is redone.
    if (loaded_) reloadData();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (footerView_) footerView_->removeFromSuperview();
    footerView_ = std::move(view);
    if (footerView_) addSubview(footerView_);
    if (loaded_) reloadData();
}

void TableView::registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory) {
    factories_[identifier] = std::move(factory);
}

// The pool is last-in first-out; only pooled cells get prepareForReuse, while a cell fresh from a
// factory is returned as made. A factory may still return null.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    auto& pool = pool_[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto f = factories_.find(identifier);
    if (f != factories_.end() && f->second) return f->second();
    return nullptr;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, IndexPath) {
    if (auto cell = dequeueReusableCell(identifier)) return cell;
    // The fallback cell carries the identifier, so it can later be pooled and dequeued like a
    // registered one.
    return std::make_shared<TableViewCell>(CellStyle::Default, identifier);
}

std::size_t TableView::pooledCells(const std::string& identifier) const {
    auto it = pool_.find(identifier);
    return it == pool_.end() ? 0 : it->second.size();
}

// A cell leaves the view tree and loses its selection before pooling, so a dequeued cell never
// arrives selected. Cells without an identifier are simply dropped.
void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    cell->setSelected(false, false);
    if (cell->reuseIdentifier.empty()) return;
    // A data source that keeps its own cells (a chat's rows) never takes
    // them back: the pool holds each cell once, and no more than a screen
    // of them, instead of one more at every scroll for the table's life.
    auto& pool = pool_[cell->reuseIdentifier];
    if (pool.size() < kMostPooledCells && std::find(pool.begin(), pool.end(), cell) == pool.end()) pool.push_back(cell);
}

// Removes every pooled copy of the cell, so a kept cell in view cannot also be handed out by
// dequeueReusableCell.
void TableView::unpool(const std::shared_ptr<TableViewCell>& cell) {
    auto it = pool_.find(cell->reuseIdentifier);
    if (it != pool_.end()) std::erase(it->second, cell);
}

// Headers and footers are asked for afresh on every layout, so the old ones are taken off the
// table first.
void TableView::computeLayout() {
    for (auto& s : sections_) {
        if (s.header) s.header->removeFromSuperview();
        if (s.footer) s.footer->removeFromSuperview();
    }
    sections_.clear();
    double width = bounds().width();
    double y = 0;
    if (headerView_) {
        // The table header keeps its own height but is stretched to the table width at y 0; the
        // sections start below it.
        headerView_->setFrame(Rect(0, 0, width, headerView_->frame().height()));
        y = headerView_->frame().height();
    }
    auto ds = dataSource.lock();
    std::shared_ptr<TableViewDelegate> d = tableDelegate();
    if (!d) d = std::make_shared<DefaultTableDelegate>();
    int count = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
    // The y positions are running sums. With a 100-point table header, a 22-point section header
    // and 44-point rows, row 0 sits at 122 and row 1 at 166. A count above zero implies ds is
    // non-null, so it can be used in the loop.
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.headerY = y;
        sec.headerHeight = sane(d->heightForHeader(*this, s));
        sec.header = d->viewForHeader(*this, s);
        // A plain title label is made only when the delegate gives no view and the header has
        // height; a zero-height titled header shows nothing.
        if (!sec.header && sec.headerHeight > 0) {
            if (auto title = ds->titleForHeader(*this, s)) {
                auto label = std::make_shared<Label>();
                label->text = *title;
                sec.header = label;
            }
        }
        if (sec.header) {
            sec.header->setFrame(Rect(0, y, width, sec.headerHeight));
            addSubview(sec.header);
        }
        y += sec.headerHeight;
        int rows = std::max(0, ds->numberOfRows(*this, s));
        for (int r = 0; r < rows; ++r) {
            double h = sane(d->heightForRow(*this, {s, r}));
            sec.rowY.push_back(y);
            sec.rowHeight.push_back(h);
            y += h;
        }
        sec.footerHeight = sane(d->heightForFooter(*this, s));
        sec.footer = d->viewForFooter(*this, s);
        if (sec.footer) {
            sec.footer->setFrame(Rect(0, y, width, sec.footerHeight));
            addSubview(sec.footer);
        }
        y += sec.footerHeight;
        sections_.push_back(std::move(sec));
    }
    if (footerView_) {
        footerView_->setFrame(Rect(0, y, width, footerView_->frame().height()));
        y += footerView_->frame().height();
    }
    // The content width follows the table, so the content only scrolls vertically.
    contentSize = {width, y};
}

void TableView::updateVisibleCells() {
    // A nested call made while this pass runs returns at once, so the visible map is never changed
    // in the middle of its own loops.
    if (!loaded_ || updating_) return;
    updating_ = true;
    auto ds = dataSource.lock();
    double top = contentOffset().y, bottom = top + bounds().height();
    std::set<IndexPath> wanted;
    // With no data source or zero height, wanted stays empty, so every visible cell is recycled
    // and none are asked for.
    if (ds && bounds().height() > 0) {
        for (int s = 0; s < numberOfSections(); ++s) {
            auto& sec = sections_[static_cast<std::size_t>(s)];
            // Rows lie one after the other: the first in view is found by
            // halving, so a long table costs no more than a short one.
            std::size_t r = 0, end = sec.rowY.size();
            // This finds the first row whose bottom lies below top. With rows at 0, 44, 88 and
            // 132, each 44 high, and top 100, it tries mid 2 (bottom 132, keep left) and then mid
            // 1 (bottom 88, go right), ending at r = 2.
            for (std::size_t count = end; count > 0;) {
                std::size_t half = count / 2, mid = r + half;
                if (sec.rowY[mid] + sec.rowHeight[mid] <= top) {
                    r = mid + 1;
                    count -= half + 1;
                } else {
                    count = half;
                }
            }
            // The scan stops at the first row starting at or below bottom; rows with zero height
            // right at the top edge fail the second test and get no cell.
            for (; r < end && sec.rowY[r] < bottom; ++r)
                if (sec.rowY[r] + sec.rowHeight[r] > top) wanted.insert({s, static_cast<int>(r)});
        }
    }
    std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> left;
    // Leaving cells are pooled before any new cell is asked for, so the data source can dequeue
    // them for the rows coming in.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            recycle(it->second);
            left.emplace_back(it->first, std::move(it->second));
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    auto d = tableDelegate();
    for (auto& ip : wanted) {
        if (visible_.count(ip)) continue;
        auto cell = ds->cellForRow(*this, ip);
        ++cellsRequested_;
        if (!cell) {
            // The fallback cell has no identifier, so recycle() will not pool it.
            cell = std::make_shared<TableViewCell>();  // a data source without a cell gets an empty row
        } else {
            // A cell the data source gave again (one it keeps) is in view:
            // it is not handed out as reusable meanwhile.
            unpool(cell);
        }
        cell->setFrame(rectForRow(ip));
        // The selection lives in selected_, not in cells, so a selected row scrolled back into
        // view is shown selected again.
        cell->setSelected(selected_ == ip, false);
        // Index 0 keeps cells beneath the section headers, footers and index strip, which are
        // added on top.
        insertSubview(cell, 0);
        visible_[ip] = cell;
        if (d) d->willDisplayCell(*this, *cell, ip);
    }
    // End-of-display is reported only after the new cells are in place, and only for cells dropped
    // by a scroll, not by reloadData.
    if (d)
        for (auto& [ip, cell] : left) d->didEndDisplayingCell(*this, *cell, ip);
    updating_ = false;
}

void TableView::reloadData() {
    platform::assertMainThread("TableView::reloadData");
    // Cells are recycled without didEndDisplayingCell, and the selection is cleared because the
    // old index paths may no longer mean the same rows.
    for (auto& [ip, cell] : visible_) recycle(cell);
    visible_.clear();
    selected_.reset();
    // loaded_ is set before layout so that updateVisibleCells, which returns early while unloaded,
    // can place cells.
    loaded_ = true;
    computeLayout();
    updateVisibleCells();
    rebuildSectionIndex();
}

void TableView::rebuildSectionIndex() {
    auto ds = dataSource.lock();
    std::vector<std::string> titles = ds ? ds->sectionIndexTitles(*this) : std::vector<std::string>{};
    if (titles.empty()) {
        if (index_) index_->removeFromSuperview();
        index_ = nullptr;
        return;
    }
    if (!index_) index_ = std::make_shared<TableSectionIndex>();
    // The strip view is reused, but its buttons are rebuilt from the current titles on each
    // reload.
    for (auto& e : index_->entries) e->removeFromSuperview();
    index_->entries.clear();
    // The strip owns the buttons and the buttons own the actions, so a strong capture of the table
    // would form a cycle. shared_from_this requires the table to be owned by a shared_ptr.
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Buttons are stacked 15 points apart, so entry i sits at y = 15 × i within the strip.
        auto entry = std::make_shared<Button>(Rect(0, static_cast<double>(i) * TableSectionIndex::kEntryHeight,
                                                   TableSectionIndex::kWidth, TableSectionIndex::kEntryHeight));
        entry->setTitle(titles[i]);
        entry->setTitleColor(Color::rgb(0, 122, 255));
        entry->titleLabel()->font = Font::boldSystem(11);
        const int at = static_cast<int>(i);
        const std::string title = titles[i];
        entry->addAction(
            [weak, title, at](Control&) {
                auto table = weak.lock();
                if (!table) return;
                auto source = table->dataSource.lock();
                if (!source) return;
                // The data source maps title and position to a section; by default entry i leads
                // to section i.
                table->scrollToSection(source->sectionForSectionIndexTitle(*table, title, at), false);
            },
            TouchUpInside);
        index_->addSubview(entry);
        index_->entries.push_back(entry);
    }
    addSubview(index_);
    placeSectionIndex();
}

void TableView::placeSectionIndex() {
    if (!index_) return;
    // Fixed at the right edge of what is in view, the titles centred in the
    // height the insets leave.
    const EdgeInsets in = adjustedContentInset();
    // The frame is in content coordinates, so the offset is added to keep the strip fixed. With
    // bounds 320×480, top inset 64 and ten titles (150 high), it lands at x o.x + 304 and y o.y +
    // 64 + 133.
    const double visible = bounds().height() - in.top - in.bottom;
    const double column = static_cast<double>(index_->entries.size()) * TableSectionIndex::kEntryHeight;
    const Point o = contentOffset();
    index_->setFrame(Rect(o.x + bounds().width() - TableSectionIndex::kWidth,
                          o.y + in.top + std::max(0.0, (visible - column) / 2), TableSectionIndex::kWidth, column));
    bringSubviewToFront(index_.get());
}

void TableView::scrollToSection(int section, bool animated) {
    if (section < 0 || section >= numberOfSections()) return;
    const EdgeInsets inset = adjustedContentInset();
    const double h = bounds().height();
    const double minY = -inset.top, maxY = std::max(minY, contentSize.height + inset.bottom - h);
    // Subtracting the top inset puts the header right below the inset. The clamp keeps the offset
    // between -inset.top and the last full screen: content 1000 high in 480 of height gives a
    // maximum of 520.
    const double y = sections_[static_cast<std::size_t>(section)].headerY - inset.top;
    setContentOffset({contentOffset().x, std::clamp(y, minY, maxY)}, animated);
}

// Only the named rows that are in view drop their cells; after the full relayout they are asked
// for again, while other visible rows keep theirs.
void TableView::reloadRows(const std::vector<IndexPath>& rows, RowAnimation animation) {
    for (auto& ip : rows) {
        auto it = visible_.find(ip);
        if (it == visible_.end()) continue;
        recycle(it->second);
        visible_.erase(it);
    }
    computeLayout();
    updateVisibleCells();
    if (animation != RowAnimation::None) View::animate(0.3, nullptr);
}

// The section list is not used: every section is reloaded.
void TableView::reloadSections(const std::vector<int>&, RowAnimation animation) {
    reloadData();
    if (animation != RowAnimation::None) View::animate(0.3, nullptr);
}

void TableView::insertRows(const std::vector<IndexPath>& rows, RowAnimation animation) {
    platform::assertMainThread("TableView::insertRows");
    Point offset = contentOffset();
    // The offset is restored afterwards so the rows in view keep their place even when the fast
    // way fails and everything reloads.
    if (!appendRows(rows)) reloadData();
    setContentOffset(offset);
    if (animation != RowAnimation::None) View::animate(0.3, nullptr);
}

bool TableView::appendRows(const std::vector<IndexPath>& rows) {
    auto ds = dataSource.lock();
    // The number of sections must be unchanged, and the layout must exist, since only rows are
    // appended to it.
    if (!loaded_ || rows.empty() || !ds || std::max(0, ds->numberOfSections(*this)) != numberOfSections()) return false;
    // Only rows added at the ends of their sections, each once, and nothing
    // else changed.
    std::map<int, std::set<int>> added;
    for (auto& ip : rows) {
        if (ip.section < 0 || ip.section >= numberOfSections()) return false;
        // A set collapses duplicate rows, so {5, 5} counts as one added row.
        added[ip.section].insert(ip.row);
    }
    for (auto& [s, inserted] : added) {
        // The added rows must be exactly the new tail. With 5 rows before and 7 now, {5, 6}
        // passes, while {4, 6} or {5} fails and the caller reloads.
        int have = numberOfRows(s), now = std::max(0, ds->numberOfRows(*this, s));
        if (now != have + static_cast<int>(inserted.size()) || *inserted.begin() != have ||
            *inserted.rbegin() != now - 1)
            return false;
    }
    std::shared_ptr<TableViewDelegate> d = tableDelegate();
    if (!d) d = std::make_shared<DefaultTableDelegate>();
    const double width = bounds().width();
    double shift = 0;
    // The scan starts at the first changed section; earlier sections, with their headers and
    // cells, are untouched. shift adds up the heights appended so far.
    for (int s = added.begin()->first; s < numberOfSections(); ++s) {
        auto& sec = sections_[static_cast<std::size_t>(s)];
        if (shift != 0) {
            // A later section moves down whole; its cells are placed again.
            sec.headerY += shift;
            if (sec.header) sec.header->setFrame(Rect(0, sec.headerY, width, sec.headerHeight));
            for (auto& y : sec.rowY) y += shift;
            // Visible cells of a shifted section are moved to their new row rects; cells in
            // sections above keep their frames.
            for (auto it = visible_.lower_bound({s, 0}); it != visible_.end() && it->first.section == s; ++it)
                it->second->setFrame(rectForRow(it->first));
        }
        auto more = added.find(s);
        // New rows begin where the section's last row ends, or right under its header when the
        // section had no rows. Adding two 44-point rows after a row ending at 300 places them at
        // 300 and 344, and a later header at 320 moves to 408.
        double y = sec.rowY.empty() ? sec.headerY + sec.headerHeight : sec.rowY.back() + sec.rowHeight.back();
        if (more != added.end()) {
            for (int r : more->second) {
                double h = sane(d->heightForRow(*this, {s, r}));
                sec.rowY.push_back(y);
                sec.rowHeight.push_back(h);
                y += h;
                shift += h;
            }
        }
        if (sec.footer) sec.footer->setFrame(Rect(0, y, width, sec.footerHeight));
    }
    if (footerView_) {
        Rect f = footerView_->frame();
        footerView_->setFrame(Rect(0, f.y() + shift, width, f.height()));
    }
    contentSize = {contentSize.width, contentSize.height + shift};
    // Only rows newly inside the bounds are asked for cells; the cells already shown stay.
    updateVisibleCells();
    return true;
}

void TableView::deleteRows(const std::vector<IndexPath>& rows, RowAnimation animation) {
    // Deletions go through insertRows: appendRows accepts only sections that grew by their listed
    // rows, so a deletion ends in reloadData with the offset kept.
    insertRows(rows, animation);
}

// The count comes from the current layout, not the data source, and is 0 for a section out of
// range.
int TableView::numberOfRows(int section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowY.size());
}

bool TableView::validIndex(IndexPath ip) const {
    return ip.row >= 0 && ip.row < numberOfRows(ip.section);
}

// An invalid index path gives an empty Rect rather than touching the section arrays.
Rect TableView::rectForRow(IndexPath ip) const {
    if (!validIndex(ip)) return Rect();
    auto& sec = sections_[static_cast<std::size_t>(ip.section)];
    auto r = static_cast<std::size_t>(ip.row);
    return Rect(0, sec.rowY[r], bounds().width(), sec.rowHeight[r]);
}

Rect TableView::rectForHeader(int section) const {
    if (section < 0 || section >= numberOfSections()) return Rect();
    auto& sec = sections_[static_cast<std::size_t>(section)];
    return Rect(0, sec.headerY, bounds().width(), sec.headerHeight);
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    // visible_ is ordered by section and then row, so results come top to bottom.
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

// Cells are matched by identity, and only among visible rows; a pooled or off-screen cell gives
// nullopt.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return nullptr;
    return sections_[static_cast<std::size_t>(section)].header;
}

void TableView::selectRow(IndexPath ip, bool animated, ScrollPosition position) {
    if (!validIndex(ip)) return;
    // There is only one selection, so another selected row is deselected first, quietly, like the
    // rest of this call.
    if (selected_ && *selected_ != ip) deselectRow(*selected_, animated);
    selected_ = ip;
    // A row off screen is only recorded; its cell shows it when it scrolls into view.
    if (auto c = cellForRow(ip)) c->setSelected(true, animated);
    if (position != ScrollPosition::None) scrollToRow(ip, position, animated);
}

void TableView::deselectRow(IndexPath ip, bool animated) {
    // Deselecting a row other than the selected one does nothing.
    if (selected_ != ip) return;
    selected_.reset();
    if (auto c = cellForRow(ip)) c->setSelected(false, animated);
}

void TableView::scrollToRow(IndexPath ip, ScrollPosition position, bool animated) {
    if (!validIndex(ip)) return;
    Rect r = rectForRow(ip);
    double h = bounds().height();
    if (position == ScrollPosition::None) {
        scrollRectToVisible(r, animated);
        return;
    }
    // Top aligns the row's top, Middle its centre and Bottom its bottom with the bounds. A
    // 44-point row at 880 in 480 of height gives 662 for Middle before clamping.
    double y = position == ScrollPosition::Top      ? r.minY()
               : position == ScrollPosition::Middle ? r.midY() - h / 2
                                                    : r.maxY() - h;
    EdgeInsets inset = adjustedContentInset();
    double minY = -inset.top, maxY = std::max(minY, contentSize.height + inset.bottom - h);
    setContentOffset({contentOffset().x, std::clamp(y, minY, maxY)}, animated);
}

bool TableView::simulateTapRow(IndexPath ip) {
    if (!allowsSelection || !userInteractionEnabled || hidden || !validIndex(ip)) return false;
    // The strong reference keeps the table alive through delegate callbacks that might release it.
    auto keep = shared_from_this();
    scrollToRow(ip, ScrollPosition::None, false);
    auto d = tableDelegate();
    // The delegate may refuse with nullopt or redirect to another row; a redirected row must also
    // be valid.
    std::optional<IndexPath> target = d ? d->willSelectRow(*this, ip) : ip;
    if (!target || !validIndex(*target)) return false;
    // Tapping the row that is already selected skips deselection but still sends didSelectRow.
    if (selected_ && *selected_ != *target) {
        IndexPath old = *selected_;
        deselectRow(old, false);
        if (d) d->didDeselectRow(*this, old);
    }
    selectRow(*target, false);
    if (d) d->didSelectRow(*this, *target);
    return true;
}

void TableView::setFrame(Rect frame) {
    // A pure move keeps the layout; only a size change, which alters widths, redoes it.
    bool resized = frame.size != this->frame().size;
    ScrollView::setFrame(frame);
    if (resized && loaded_) {
        computeLayout();
        // computeLayout leaves cells alone, so visible cells are re-framed here before the visible
        // set is updated.
        for (auto& [ip, c] : visible_) c->setFrame(rectForRow(ip));
        updateVisibleCells();
    }
}

void TableView::layoutSubviews() {
    // The first layout loads the data lazily when no reload has happened yet.
    if (!loaded_) reloadData();
    // The background view is placed at the content offset, so it stays fixed while content
    // scrolls.
    if (backgroundView) backgroundView->setFrame(Rect(contentOffset(), bounds().size));
    placeSectionIndex();
}

}  // namespace platform

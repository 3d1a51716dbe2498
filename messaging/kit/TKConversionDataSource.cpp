/*
 * Holds a chat's list as three parallel vectors (messages, their cells, saved row shapes) indexed
 * by row, with the oldest message at row 0, plus a per-id count of rows listed. addMessage appends
 * new messages and pushOldMessage prepends history pages; both build the row through
 * cellForMessage, so a content with no cell type gets no row. As the table's data source it hands
 * out stored cells and fits each row to whether its time label shows. Cells that left view are
 * released once more than kCellsKeptOutOfView wait, keeping height and label state so cellForRow
 * can rebuild them. Pulling past the top schedules the load of an older page.
 */
#include "messaging/kit/TKConversionDataSource.h"

#include <algorithm>
#include <cstdlib>

#include "messaging/kit/TKBasicViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKImageMessageCell.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/kit/TKTextMessageCell.h"
#include "messaging/kit/TKVoiceMessageCell.h"
#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"

using namespace platform;

std::shared_ptr<TKMessageCell> TKConversionDataSource::cellForMessage(const std::shared_ptr<TKMessage>& message) const {
    if (!message || !message->content) return nullptr;
    // Direction 1 is drawn on the owner's side. The same test picks sentTime over receivedTime in
    // isHideCellTimeLabel.
    bool owner = message->messageDirection == 1;
    const auto& c = message->content;
    std::shared_ptr<TKMessageCell> cell;
    if (TKMessageUtility::isExactly<TKTextMessage>(c))
        cell = std::make_shared<TKTextMessageCell>(owner);
    else if (TKMessageUtility::isExactly<TKImageMessage>(c))
        cell = std::make_shared<TKImageMessageCell>(owner);
    else if (TKMessageUtility::isExactly<TKVoiceMessage>(c))
        cell = std::make_shared<TKVoiceMessageCell>(owner);
    else if (TKMessageUtility::isExactly<TKRichContentMessage>(c))
        cell = std::make_shared<TKRichContentMessageCell>(owner);
    else if (TKMessageUtility::isExactly<TKDiscussionNotification>(c))
        cell = std::make_shared<TKNotificationMessageCell>(owner);
    else if (TKMessageUtility::isExactly<TKLocationMessage>(c))
        cell = std::make_shared<TKLocationMessageCell>(owner);
    else if (TKMessageUtility::isExactly<TKInformationNotificationMessage>(c))
        cell = std::make_shared<TKInformationNotificationMessageCell>(owner);
    // A content matching none of the types above leaves cell null, and the callers add no row for
    // it.
    if (!cell) return nullptr;
    cell->configWithMessage(message);
    cell->chatViewController = chatViewController;
    // Null when the screen is already gone.
    cell->actionDelegate = std::static_pointer_cast<MessageCellDelegate>(chatViewController.lock());
    cell->backgroundColor = Color::clear();
    cell->setPortraitStyle(portraitStyle);
    return cell;
}

void TKConversionDataSource::loadLatestHistoryMessage() {
    // Each message goes to the front in turn. If the page comes newest first, as [30, 29, 28], the
    // rows end as 28, 29, 30.
    auto page = TKIMClient::sharedTKIMClient().getLatestMessages(conversationType, currentTarget, kPageSize);
    if (page)
        for (auto& m : *page) pushOldMessage(m);
    noteOldestRead(page ? &*page : nullptr);
    if (auto table = tableView.lock()) {
        table->reloadData();
        // On an empty list the row is -1, which scrollToRowIfValid ignores.
        scrollToRowIfValid(static_cast<int>(chatCellRepository.size()) - 1, ScrollPosition::Bottom);
    }
}

void TKConversionDataSource::loadMoreHistoryMessage() {
    // Type 4 loads no older pages.
    if (conversationType == 4) return;
    // Pages go on from the oldest message read, shown or not: a page of
    // messages without rows must not hide the history behind it.
    std::int64_t anchor = oldestReadId_ >= 0           ? oldestReadId_
                          : chatDataRepository.empty() ? -1
                                                       : chatDataRepository.front()->messageId;
    // The anchor is the oldest id read so far, else the first listed id, else -1. A page of ids
    // 50..41 whose contents all lack rows still sets oldestReadId_ to 41, so the next page starts
    // below 41 instead of asking for the same page again.
    auto page = TKIMClient::sharedTKIMClient().getHistoryMessages(conversationType, currentTarget, anchor, kPageSize);
    std::size_t before = chatCellRepository.size();
    if (page)
        for (auto& m : *page) pushOldMessage(m);
    noteOldestRead(page ? &*page : nullptr);
    auto table = tableView.lock();
    if (!table) return;
    table->reloadData();
    // The message that was on top stays in view: the rows added above it are
    // those the page made (a content without a row adds none).
    int added = static_cast<int>(chatCellRepository.size() - before);
    // added is also the old top row's new index. With 20 rows and 15 added, the former row 0 is
    // now row 15 and is scrolled to the top.
    if (added > 0) scrollToRowIfValid(added, ScrollPosition::Top);
}

void TKConversionDataSource::noteOldestRead(const std::vector<std::shared_ptr<TKMessage>>* page) {
    // Keeps the smallest id seen. Null entries are skipped, and removeAll resets it to -1.
    if (!page) return;
    for (auto& m : *page)
        if (m && (oldestReadId_ < 0 || m->messageId < oldestReadId_)) oldestReadId_ = m->messageId;
}

void TKConversionDataSource::scrollToRowIfValid(int row, ScrollPosition position) {
    auto table = tableView.lock();
    if (!table || chatCellRepository.empty() || row < 0) return;
    // A row past the end scrolls to the last row.
    row = std::min(row, static_cast<int>(chatCellRepository.size()) - 1);
    table->scrollToRow(IndexPath{0, row}, position, false);
}

void TKConversionDataSource::addMessage(const std::shared_ptr<TKMessage>& message) {
    // Only this path checks listed_. pushOldMessage counts each row of an id, and unlist drops the
    // id when its count reaches 0.
    if (!message || listed_.count(message->messageId)) return;
    auto cell = cellForMessage(message);
    if (!cell) return;
    chatDataRepository.push_back(message);
    chatCellRepository.push_back(cell);
    // shapes_ keeps the same length as the other two vectors. The entry matters only after the
    // cell is released.
    shapes_.emplace_back();
    ++listed_[message->messageId];
}

void TKConversionDataSource::pushOldMessage(const std::shared_ptr<TKMessage>& message) {
    auto cell = cellForMessage(message);
    if (!cell) return;
    chatDataRepository.insert(chatDataRepository.begin(), message);
    chatCellRepository.insert(chatCellRepository.begin(), cell);
    shapes_.insert(shapes_.begin(), RowShape{});
    // rowsPrepended_ only grows, and rowOutOfView stores rows relative to it.
    ++rowsPrepended_;
    ++listed_[message->messageId];
}

bool TKConversionDataSource::removeAt(std::size_t index) {
    // outOfView_ entries are not shifted here. letGoOfOldCells finds a moved cell by search.
    if (index >= chatDataRepository.size()) return false;
    unlist(chatDataRepository[index]->messageId);
    chatDataRepository.erase(chatDataRepository.begin() + static_cast<std::ptrdiff_t>(index));
    chatCellRepository.erase(chatCellRepository.begin() + static_cast<std::ptrdiff_t>(index));
    shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::int64_t TKConversionDataSource::indexOfMessage(std::int64_t messageId) const {
    // Linear scan returning the first match, or -1.
    for (std::size_t i = 0; i < chatDataRepository.size(); ++i)
        if (chatDataRepository[i]->messageId == messageId) return static_cast<std::int64_t>(i);
    return -1;
}

bool TKConversionDataSource::removeMessage(const std::shared_ptr<TKMessage>& message) {
    // Matched by pointer, not by id.
    auto at = std::find(chatDataRepository.begin(), chatDataRepository.end(), message);
    return at != chatDataRepository.end() && removeAt(static_cast<std::size_t>(at - chatDataRepository.begin()));
}

void TKConversionDataSource::unlist(std::int64_t messageId) {
    auto it = listed_.find(messageId);
    if (it != listed_.end() && --it->second <= 0) listed_.erase(it);
}

void TKConversionDataSource::removeAll() {
    listed_.clear();
    chatDataRepository.clear();
    chatCellRepository.clear();
    shapes_.clear();
    outOfView_.clear();
    oldestReadId_ = -1;
}

bool TKConversionDataSource::isHideCellTimeLabel(std::size_t row) const {
    // Row 0 and rows past the end always show their time.
    if (row == 0 || row >= chatDataRepository.size()) return false;
    auto time = [](const TKMessage& m) { return m.messageDirection == 1 ? m.sentTime : m.receivedTime; };
    // The label hides when this row is within kTimeLabelGapMs of the row above, in either
    // direction.
    return std::llabs(time(*chatDataRepository[row]) - time(*chatDataRepository[row - 1])) < kTimeLabelGapMs;
}

std::shared_ptr<TableViewCell> TKConversionDataSource::cellForRow(TableView&, IndexPath ip) {
    // An out-of-range row gets a blank cell.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= chatCellRepository.size())
        return std::make_shared<TableViewCell>();
    const auto row = static_cast<std::size_t>(ip.row);
    auto& cell = chatCellRepository[row];
    if (!cell) {
        // A row that let its cell go shows again: a new one, fitted as the
        // row was.
        cell = cellForMessage(chatDataRepository[row]);
        if (!cell) return std::make_shared<TableViewCell>();
        // The rebuilt cell is fitted to its current neighbour, exactly as a live cell is.
        fitRow(row);
    }
    cell->selectionStyle = CellSelectionStyle::None;
    return cell;
}

double TKConversionDataSource::heightForRow(TableView&, IndexPath ip) {
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= chatCellRepository.size()) return kMinRowHeight;
    // Asking a height also re-fits the row, so a row's label follows changes above it.
    return fitRow(static_cast<std::size_t>(ip.row));
}

// A released row adjusts its saved shape by kTimeBand when the neighbour test changed since
// release. For example, a saved height of 80 that showed its time, now hidden, becomes 80 -
// kTimeBand.
double TKConversionDataSource::fitRow(std::size_t row) {
    bool hide = isHideCellTimeLabel(row);
    if (!chatCellRepository[row]) {
        auto& shape = shapes_[row];
        if (hide && shape.showsTime) {
            shape.height -= TKMessageCell::kTimeBand;
            shape.showsTime = false;
        } else if (!hide && !shape.showsTime) {
            shape.height += TKMessageCell::kTimeBand;
            shape.showsTime = true;
        }
        return std::max(shape.height, kMinRowHeight);
    }
    auto& cell = *chatCellRepository[row];
    double w = tkchat::screenWidth();
    auto content = cell.messageContentView;
    // Changes apply only when the state flips, so repeated calls never move the content twice.
    if (hide && cell.isShowTimeLabel) {
        if (content) content->setFrame(Rect(0, 0, w, content->frame().height()));
        cell.setFrame(Rect(0, 0, w, cell.frame().height() - TKMessageCell::kTimeBand));
        if (cell.msgtimeLabel) cell.msgtimeLabel->hidden = true;
        cell.isShowTimeLabel = false;
    } else if (!hide && !cell.isShowTimeLabel) {
        if (content) content->setFrame(Rect(0, TKMessageCell::kTimeBand, w, content->frame().height()));
        cell.setFrame(Rect(0, 0, w, cell.frame().height() + TKMessageCell::kTimeBand));
        if (cell.msgtimeLabel) cell.msgtimeLabel->hidden = false;
        cell.isShowTimeLabel = true;
    }
    return std::max(cell.frame().height(), kMinRowHeight);
}

void TKConversionDataSource::didEndDisplayingCell(TableView&, TableViewCell&, IndexPath ip) {
    if (ip.row >= 0) rowOutOfView(static_cast<std::size_t>(ip.row));
}

void TKConversionDataSource::rowOutOfView(std::size_t row) {
    if (row >= chatCellRepository.size() || !chatCellRepository[row]) return;
    // Stored relative to rowsPrepended_. Row 5 left at rowsPrepended_ 20 is kept as -15, and after
    // 10 more prepended rows it is found at row 15.
    outOfView_.push_back({chatCellRepository[row], static_cast<std::int64_t>(row) - rowsPrepended_});
    letGoOfOldCells();
}

void TKConversionDataSource::letGoOfOldCells() {
    auto table = tableView.lock();
    // The newest kCellsKeptOutOfView entries stay. An older entry that is skipped is dropped from
    // the queue and not tried again.
    while (outOfView_.size() > kCellsKeptOutOfView) {
        auto left = std::move(outOfView_.front());
        outOfView_.pop_front();
        auto cell = left.cell.lock();
        // Gone already, or showing again (its next leaving counts anew).
        if (!cell || (table && table->indexPathForCell(*cell))) continue;
        // Sending, uploading or a voice that may play: its state lives in the cell.
        if (cell->isBusy() || dynamic_cast<TKVoiceMessageCell*>(cell.get()) ||
            (cell->messageItem && cell->messageItem->sentStatus == tkchat::kSending))
            continue;
        auto row = left.row + rowsPrepended_;
        if (row < 0 || static_cast<std::size_t>(row) >= chatCellRepository.size() ||
            chatCellRepository[static_cast<std::size_t>(row)] != cell) {
            // A row above it was removed: looked for.
            auto at = std::find(chatCellRepository.begin(), chatCellRepository.end(), cell);
            if (at == chatCellRepository.end()) continue;
            row = at - chatCellRepository.begin();
        }
        const auto r = static_cast<std::size_t>(row);
        // The shape is saved before the cell goes, so fitRow and cellForRow can answer without it.
        shapes_[r] = {cell->frame().height(), cell->isShowTimeLabel};
        chatCellRepository[r].reset();
    }
}

// How far the content is pulled down past its resting top (under a
// translucent bar the content rests below the bar's inset).
static double pulledDistance(ScrollView& scrollView) {
    // For example, an offset y of -100 with an inset top of 64 gives 36.
    return -(scrollView.contentOffset().y + scrollView.adjustedContentInset().top);
}

void TKConversionDataSource::scrollViewDidScroll(ScrollView& scrollView) {
    auto header = std::dynamic_pointer_cast<TKConversationTableHeaderView>(scrollView.viewWithTag(kHeaderTag));
    // Above 5 the spinner runs. At 5 or less it stops and isLoading_ clears, allowing the next
    // pull.
    if (pulledDistance(scrollView) > 5) {
        if (header && header->indicatorView) header->indicatorView->startAnimating();
    } else {
        if (header && header->indicatorView) header->indicatorView->stopAnimating();
        isLoading_ = false;
    }
}

void TKConversionDataSource::scrollViewWillBeginDragging(ScrollView&) {
    if (auto chat = chatViewController.lock()) chat->drag4ResetDefaultBottomBarStatus();
}

void TKConversionDataSource::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    // A page is asked only for a release pulled past 15 while no load is pending.
    if (pulledDistance(scrollView) <= 15 || isLoading_) return;
    isLoading_ = true;
    auto* self = this;
    auto chat = chatViewController;
    // The timer holds the screen weakly and loads only while the screen is still there.
    pageTimer_ = Timer::scheduled(0.5, false, [self, chat](Timer&) {
        // The data source lives as long as its screen.
        if (chat.lock()) self->loadMoreHistoryMessage();
    });
}

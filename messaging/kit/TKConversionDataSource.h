// The chat table's data source and delegate: the open conversation's
// messages in display order (stored pages oldest first at the top, new ones
// appended at the bottom), one built cell per message, pages of 10 from the store (the newest when the screen opens,
// older ones when the table is pulled down past 15 points), the time-label rule (hidden under 61 s from the previous
// message) and the row heights (at least 66). Main thread only; the store reads are synchronous.
//
// Cells: a row keeps its cell while it shows and for the last
// kCellsKeptOutOfView rows that left the view; an older one lets its cell
// go (the entry of chatCellRepository becomes null), keeping its height and
// time band, and is given a new cell when it shows again. A row whose
// message is being sent, whose upload shows or whose voice may play keeps
// its cell. So a chat open for thousands of messages holds the cells of a
// few screens, not one per message.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "messaging/kit/TKMessageCell.h"
#include "messaging/lib/TKMessage.h"
#include "platform/Timer.h"
#include "platform/ui/TableView.h"

class TKChatViewController;

class TKConversionDataSource : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    static constexpr int kPageSize = 10;
    static constexpr std::int64_t kTimeLabelGapMs = 61000;
    static constexpr double kMinRowHeight = 66;
    static constexpr int kHeaderTag = 1999;
    static constexpr std::size_t kCellsKeptOutOfView = 100;

    std::weak_ptr<platform::TableView> tableView;
    // A row's cell, or null for a row that let its cell go (see above).
    std::vector<std::shared_ptr<TKMessageCell>> chatCellRepository;
    std::vector<std::shared_ptr<TKMessage>> chatDataRepository;
    std::string currentTarget;
    std::uint64_t conversationType = 1;
    std::weak_ptr<TKChatViewController> chatViewController;
    std::int64_t portraitStyle = 0;

    // The row cell for a message, or null for a content the chat does not show.
    std::shared_ptr<TKMessageCell> cellForMessage(const std::shared_ptr<TKMessage>& message) const;

    void loadLatestHistoryMessage();
    void loadMoreHistoryMessage();
    // Appends at the bottom (ignored when its id is listed or it has no cell); no reload.
    void addMessage(const std::shared_ptr<TKMessage>& message);
    // Inserts at the top, unchecked.
    void pushOldMessage(const std::shared_ptr<TKMessage>& message);
    // Removes the message (and its cell) listed at `index`; false when out of range.
    bool removeAt(std::size_t index);
    // Removes `message` (and its cell) where it is listed; false when it is not.
    bool removeMessage(const std::shared_ptr<TKMessage>& message);
    // The index of the message with `messageId`, or -1.
    std::int64_t indexOfMessage(std::int64_t messageId) const;
    void removeAll();
    bool isHideCellTimeLabel(std::size_t row) const;
    // The row at `row` is out of view (its cell left it, or it was added
    // below what shows): its cell may be let go later.
    void rowOutOfView(std::size_t row);
    // Whether a page is scheduled or loading (a pull is pending).
    bool isLoading() const { return isLoading_; }

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(chatCellRepository.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath ip) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override;
    void didSelectRow(platform::TableView& table, platform::IndexPath ip) override { table.deselectRow(ip, true); }
    void didEndDisplayingCell(platform::TableView& table, platform::TableViewCell& cell,
                              platform::IndexPath ip) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

private:
    // Scrolls `row` into view at `position`, when the table has such a row.
    void scrollToRowIfValid(int row, platform::ScrollPosition position);
    // Records the oldest message of a page read from the store.
    void noteOldestRead(const std::vector<std::shared_ptr<TKMessage>>* page);
    // How often each message id is listed: a new message is checked against
    // it at once, however long the conversation has grown while open. Kept
    // by the operations above; the repositories are changed only through them.
    std::unordered_map<std::int64_t, int> listed_;
    void unlist(std::int64_t messageId);
    // What a row keeps of its cell's layout: its height and whether it shows
    // the time band (index by index with the repositories).
    struct RowShape {
        double height = 0;
        bool showsTime = true;
    };
    std::vector<RowShape> shapes_;
    // Fits the row's cell (or its kept shape) to the time-label rule; its height.
    double fitRow(std::size_t row);
    // Rows out of view whose cells are still kept, oldest first: the cell,
    // and its row less the rows prepended before it left (its row now is
    // that plus rowsPrepended_, unless a row above was removed).
    struct OutOfView {
        std::weak_ptr<TKMessageCell> cell;
        std::int64_t row;
    };
    std::deque<OutOfView> outOfView_;
    std::int64_t rowsPrepended_ = 0;
    void letGoOfOldCells();
    bool isLoading_ = false;
    // The oldest message read from the store, shown or not (-1: none yet).
    std::int64_t oldestReadId_ = -1;
    std::shared_ptr<platform::Timer> pageTimer_;
};

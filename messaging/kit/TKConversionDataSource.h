// The chat table's data source and delegate: the open conversation's
// messages in display order (stored pages oldest first at the top, new ones
// appended at the bottom), one built cell per message kept for the screen's
// life, pages of 10 from the store (the newest when the screen opens, older
// ones when the table is pulled down past 15 points), the time-label rule
// (hidden under 61 s from the previous message) and the row heights (at
// least 66). Main thread only; the store reads are synchronous.
#pragma once

#include <cstdint>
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

    std::weak_ptr<platform::TableView> tableView;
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
    // Whether a page is scheduled or loading (a pull is pending).
    bool isLoading() const { return isLoading_; }

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(chatCellRepository.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath ip) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override;
    void didSelectRow(platform::TableView& table, platform::IndexPath ip) override { table.deselectRow(ip, true); }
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
    bool isLoading_ = false;
    // The oldest message read from the store, shown or not (-1: none yet).
    std::int64_t oldestReadId_ = -1;
    std::shared_ptr<platform::Timer> pageTimer_;
};

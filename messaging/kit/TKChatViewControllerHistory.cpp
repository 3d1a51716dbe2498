// The chat screen: its list of messages from the store (filled and paged by
// the data source), scrolling to the end and emptying it.
#include "messaging/kit/TKChatViewController.h"

using namespace platform;

void TKChatViewController::reloadAndScrollToBottom() {
    chatListTableView->reloadData();
    int rows = static_cast<int>(conversionDataSource->chatCellRepository.size());
    if (rows > 0) chatListTableView->scrollToRow(IndexPath{0, rows - 1}, ScrollPosition::Bottom, false);
}

bool TKChatViewController::isAtTheBottomOfTableView() const {
    if (!chatListTableView) return true;
    double offset = chatListTableView->contentOffset().y;
    double content = chatListTableView->contentSize.height;
    double height = chatListTableView->frame().height();
    if (offset >= content - height - 20) return true;
    return content < height;
}

void TKChatViewController::clearCurrentConversationMessage(const std::string& targetId, std::uint64_t type) {
    if (targetId != currentTarget || type != conversationType || !conversionDataSource) return;
    conversionDataSource->removeAll();
    chatListTableView->reloadData();
}

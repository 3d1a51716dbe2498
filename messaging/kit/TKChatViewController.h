// The chat screen of one conversation, in its first form: it shows the
// conversation's latest stored messages (oldest first) and the ones that
// arrive while it is open, sends typed texts, offers a failed text to be
// sent again ("重发" on its row), and keeps the kit's state
// right: the new-message sound stays quiet for the conversation on screen,
// and leaving the screen marks the conversation read, stores the typed text
// as its draft and drops idle screens from the data centre's registry.
// Settings, voice, pictures, emoji and calls join it with the full chat
// screen.
//
// Main thread only; send results and received messages arrive on the
// library's threads and are moved to the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messaging/kit/TKBasicViewController.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"

class TKChatViewController : public TKBasicViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    static constexpr int kLatestCount = 10;

    std::string currentTarget;
    std::uint64_t conversationType = 1;
    std::string currentTargetName;
    bool enableSettings = true;
    bool enableVoIP = true;
    bool enableUnreadBadge = true;
    bool enablePOI = true;

    // True while one of this screen's messages is being sent.
    bool SendingCount() const { return sending_ > 0; }

    // The messages shown, oldest first.
    const std::vector<std::shared_ptr<TKMessage>>& messages() const { return messages_; }
    std::shared_ptr<platform::TextField> inputField() const { return input_; }

    // Sends the typed text (nothing for blank text). A text sent while the
    // library is offline also asks it to connect at once.
    void sendText();
    // A failed own message (its row shows "(!)" and a "重发" button): it
    // leaves the store and the list, and its text is sent again as a new
    // message (which also empties the input field). Other contents are only
    // removed when they cannot be sent again here.
    void resendMessage(const std::shared_ptr<TKMessage>& message);
    static constexpr const char* kResendTitle = "重发";

    ~TKChatViewController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(messages_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath ip) override;

private:
    class SendDelegate;
    void addMessage(const std::shared_ptr<TKMessage>& message);
    void sendFinished(std::int64_t messageId, std::int64_t status);
    std::string rowText(const TKMessage& message) const;
    void showResendButton(platform::TableViewCell& cell, const std::shared_ptr<TKMessage>& message);

    std::vector<std::shared_ptr<TKMessage>> messages_;
    std::shared_ptr<platform::TableView> table_;
    std::shared_ptr<platform::TextField> input_;
    std::shared_ptr<platform::Button> sendButton_;
    int sending_ = 0;
    bool loaded_ = false;
};

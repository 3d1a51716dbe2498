// The lifetime of a command: the list of commands started owns it, a
// command that has retired is freed only at a safe point and never while a
// call into it still runs (on its own thread or another), and a message
// command's block is kept for the next one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "protocol-stack/tksdk/CCommand.h"
#include "protocol-stack/tksdk/Listeners.h"
#include "protocol-stack/tksdk/MessageCommands.h"
#include "protocol-stack/tksdk/WireCodec.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

namespace {
namespace lifetime_sdk = com::tokalo::sdk;

// A command that retires in Complete and then runs `afterRetire` (still in
// its Complete) and reads its own status; counts its frees.
class RetiringCommand : public CCommand {
public:
    RetiringCommand(std::atomic<int>& freed, std::function<void()> afterRetire = {})
        : freed_(freed), afterRetire_(std::move(afterRetire)) {}
    ~RetiringCommand() override { ++freed_; }
    // A body without its required field is refused before anything is sent:
    // the command completes at once (10002).
    void Encode() override { Query("qnTkn", "", 0, 1, lifetime_sdk::NotifyMsg()); }
    bool Decode() override { return true; }
    void Complete() override {
        Retire();
        if (afterRetire_) afterRetire_();
        // Still its own: a freed command would be read here (the address
        // sanitizer's build catches it).
        seenAfterRetire = Status();
    }
    int seenAfterRetire = -1;

private:
    std::atomic<int>& freed_;
    std::function<void()> afterRetire_;
};
}  // namespace

// A command that retires and then starts another command (a safe point of
// the list) is not freed under itself; the next safe point frees both.
TEST(CommandLifetimeTest, ARetiredCommandIsNotFreedWhileItsCompleteStillRuns) {
    CCommand::FreeRetired();
    std::atomic<int> freed{0};
    std::atomic<int> freedInside{-1};
    RetiringCommand* outer = nullptr;
    auto made = std::make_unique<RetiringCommand>(freed, [&] {
        CCommand::Launch(std::make_unique<RetiringCommand>(freed));
        CCommand::FreeRetired();
        freedInside = freed.load();
    });
    outer = made.get();
    const std::size_t startedBefore = CCommand::StartedCount();
    CCommand::Launch(std::move(made));
    // Both completed (10002) and retired; the inner one, whose call
    // had ended, was freed by the outer's FreeRetired, the outer was not.
    EXPECT_EQ(freedInside.load(), 1);
    EXPECT_EQ(freed.load(), 1);
    EXPECT_EQ(outer->seenAfterRetire, tk_code::kParameterError);
    EXPECT_EQ(CCommand::StartedCount(), startedBefore);
    CCommand::FreeRetired();
    EXPECT_EQ(freed.load(), 2);
    // Freed once.
    CCommand::FreeRetired();
    EXPECT_EQ(freed.load(), 2);
}

// The answer comes on another thread (as the transport gives it): while that
// call runs, a safe point on this thread leaves the retired command alone.
TEST(CommandLifetimeTest, ARetiredCommandIsNotFreedFromAnotherThreadWhileItsAnswerRuns) {
    CCommand::FreeRetired();
    std::atomic<int> freed{0};
    std::mutex m;
    std::condition_variable cv;
    bool retired = false;
    bool freeTried = false;
    auto* command = static_cast<RetiringCommand*>(CCommand::Adopt(std::make_unique<RetiringCommand>(freed, [&] {
        std::unique_lock<std::mutex> lock(m);
        retired = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return freeTried; });
    })));
    std::thread transport([&] { command->Error(0, "7"); });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return retired; }))
            << "the answer never reached the command";
    }
    CCommand::FreeRetired();
    EXPECT_EQ(freed.load(), 0);
    {
        std::lock_guard<std::mutex> lock(m);
        freeTried = true;
    }
    cv.notify_all();
    transport.join();
    CCommand::FreeRetired();
    EXPECT_EQ(freed.load(), 1);
}

// A message command answers its one-shot listener as it retires, before the
// send returns; freeing it later answers nothing more.
TEST(CommandLifetimeTest, AMessageCommandAnswersOnceAndIsFreedAtTheNextSafePoint) {
    CCommand::FreeRetired();
    struct Acks : PublishAckListener {
        std::vector<int> statuses;
        void OnPublishAck(int status) override { statuses.push_back(status); }
    } acks;
    auto command = std::make_unique<CMessageCommand>();
    command->SetArgs(std::make_unique<CMessageArgs>("bob", 1, 3, "TK:TxtMsg", "{}", "", 0, 3, &acks));
    CCommand::Launch(std::move(command));
    EXPECT_EQ(acks.statuses, std::vector<int>{tk_code::kChannelFreed});
    CCommand::FreeRetired();
    EXPECT_EQ(acks.statuses, std::vector<int>{tk_code::kChannelFreed});
}

#if defined(__SANITIZE_ADDRESS__)
#define COMMAND_LIFETIME_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COMMAND_LIFETIME_UNDER_ASAN 1
#endif
#endif
#ifndef COMMAND_LIFETIME_UNDER_ASAN
// The block of a message command the list freed is the next one's (the
// address sanitizer's build gives every command a block of its own).
TEST(CommandLifetimeTest, TheNextMessageCommandTakesTheBlockOfTheOneFreed) {
    CCommand::FreeRetired();
    auto command = std::make_unique<CMessageCommand>();
    const void* block = command.get();
    command->SetArgs(std::make_unique<CMessageArgs>("bob", 1, 3, "TK:TxtMsg", "{}", "", 0, 3, nullptr));
    CCommand::Launch(std::move(command));
    CCommand::FreeRetired();
    auto next = std::make_unique<CMessageCommand>();
    EXPECT_EQ(static_cast<const void*>(next.get()), block);
}
#endif

// Fuzzes the messaging core's command code with arbitrary answers: the first
// byte picks a command (message pull, chat-room pull, group sync and join,
// discussion creation and record, user record, blacklist and its status, push
// block question, quiet period, upload token) or an incoming publish
// ("s_msg", "s_ntf"), the second the status the server answers with, the
// rest is the answer's payload. The bytes take the path real answers take:
// the transport's Callme and Error(status, time) on the command, which
// decodes, stores into the user's store and tells its listener. Every
// command must answer its listener exactly once and free itself.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "protocol-stack/tksdk/DiscussionCommands.h"
#include "protocol-stack/tksdk/FileCommands.h"
#include "protocol-stack/tksdk/GroupCommands.h"
#include "protocol-stack/tksdk/MessageCommands.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/UserCommands.h"

namespace {

// Time moves at once to every deadline waited for: the 10 ms pacing of
// pulled messages costs nothing.
class SkippingClock final : public platform::Clock {
public:
    double now() const override {
        std::lock_guard<std::mutex> g(mutex_);
        return now_;
    }
    bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, double deadline,
                   const std::function<bool()>& pred) const override {
        if (pred()) return true;
        std::lock_guard<std::mutex> g(mutex_);
        if (deadline > now_) now_ = deadline;
        return false;
    }

private:
    mutable std::mutex mutex_;
    mutable double now_ = 1700000000.0;
};

// Counts the results of one command; progress calls are not results.
class Results : public PublishAckListener,
                public UserInfoListener,
                public BizAckListener,
                public PushSettingListener,
                public CreateDiscussionListener,
                public DiscussionInfoListener,
                public BlacklistInfoListener,
                public ImageListener,
                public MessageListener {
public:
    void OnPublishAck(int) override { hit(); }
    void OnResponse(const char* a, const char* b, const char* c) override { hit(a, b, c); }
    void OnAck(int, int) override { hit(); }
    void OnPushSetting(const char* start, int) override { hit(start); }
    void OnCreated(const char* id) override { hit(id); }
    void OnDiscussionInfo(const CDiscussionRecord&) override { hit(); }
    void OnBlacklistInfo(const char* ids) override { hit(ids); }
    void OnProgress(int) override {}
    void OnComplete(int, const char* text) override { hit(text); }
    void OnError(int) override { hit(); }
    void OnReceived(CMessageInfo*, int) override {}

    void reset() {
        std::lock_guard<std::mutex> g(mutex_);
        count_ = 0;
    }
    int count() {
        std::lock_guard<std::mutex> g(mutex_);
        return count_;
    }
    // Waits for a result given on another thread (the upload's).
    void waitForOne() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return count_ > 0; });
    }

private:
    // Texts handed over must be readable to their end.
    void hit(const char* a = nullptr, const char* b = nullptr, const char* c = nullptr) {
        for (const char* t : {a, b, c})
            if (t) (void)std::string(t);
        std::lock_guard<std::mutex> g(mutex_);
        ++count_;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
};

struct World {
    std::string home;
    std::unique_ptr<TokaloClient> client;
    Results results;
    int runs = 0;

    World() {
        platform::setClock(std::make_shared<SkippingClock>());
        char dir[] = "/tmp/command-answer-fuzz-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        home = dir;
        static std::string removed;
        removed = home;
        std::atexit([] { std::filesystem::remove_all(removed); });
        client = std::make_unique<TokaloClient>();
        client->RegisterMessageType("TK:TxtMsg", 3);
        client->RegisterMessageType("TK:CmdMsg", 0);
        client->SetMessageListener(&results);
        client->SetConnected(true);
        reopenStore();
    }
    // A fresh store now and then, so that it does not grow for the whole
    // run: opening another user's store (in memory) closes the last one.
    void reopenStore() {
        if (!CStorage::GetInstance().Open("", (runs / 256) % 2 ? "amy" : "alice")) std::abort();
        client->SetChatRoomId("room");
    }
};

World& world() {
    static World* w = new World();
    return *w;
}

const int kStatuses[] = {0, 0, 0, 1, 900, 903, 21406, 3001};

template <class Command>
Command* made(TokaloClient* client) {
    auto c = std::make_unique<Command>();
    c->SetClient(client);
    return static_cast<Command*>(CCommand::Adopt(std::move(c)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    World& w = world();
    if (++w.runs % 256 == 0) w.reopenStore();
    TokaloClient* client = w.client.get();
    Results& results = w.results;
    results.reset();
    const int which = data[0] % 15;
    const int status = kStatuses[data[1] % (sizeof(kStatuses) / sizeof(kStatuses[0]))];
    const char* payload = reinterpret_cast<const char*>(data + 2);
    const auto length = static_cast<uint32_t>(size - 2);

    CCommand* command = nullptr;
    bool answersListener = true;
    switch (which) {
        case 0:
            command = made<CSyncMessageCommand>(client);
            answersListener = false;
            break;
        case 1: {
            auto* c = made<CChatMessageCommand>(client);
            c->SetArgs(std::make_unique<CChatMessageArgs>(0, "room", 10));
            client->AddChatCommand(c);
            command = c;
            answersListener = false;
            break;
        }
        case 2: {
            TargetEntry groups[2];
            if (!TargetEntry::Make("g2", "Two", groups[0]) || !TargetEntry::Make("g1", "One", groups[1])) std::abort();
            auto* c = made<CSyncGroupCommand>(client);
            c->SetArgs(std::make_unique<CGroupArgs>(groups, 2, &results));
            command = c;
            break;
        }
        case 3: {
            TargetEntry group;
            if (!TargetEntry::Make("g3", "Three", group)) std::abort();
            auto* c = made<CJoinGroupCommand>(client);
            c->SetArgs(std::make_unique<CGroupArgs>(&group, 1, &results));
            command = c;
            break;
        }
        case 4: {
            auto* c = made<CCreateInviteDiscussionCommand>(client);
            c->SetArgs(std::make_unique<CCreateInviteDiscussionArgs>(
                CCreateInviteDiscussionArgs{"talk", {"bob", "carol"}, &results}));
            command = c;
            break;
        }
        case 5: {
            auto* c = made<CDiscussionInfoCommand>(client);
            c->SetArgs(std::make_unique<CDiscussionInfoArgs>(CDiscussionInfoArgs{"d1", 2, 1, &results}));
            command = c;
            break;
        }
        case 6: {
            auto* c = made<CUserInfoCommand>(client);
            c->SetArgs(std::make_unique<CUserInfoArgs>(CUserInfoArgs{"bob", 1, &results}));
            command = c;
            break;
        }
        case 7: {
            auto* c = made<CBlacklistInfoCommand>(client);
            c->SetArgs(std::make_unique<CBlacklistInfoArgs>(CBlacklistInfoArgs{&results}));
            command = c;
            break;
        }
        case 8: {
            auto* c = made<CBlacklistStatusCommand>(client);
            c->SetArgs(std::make_unique<CBlacklistArgsEx>(CBlacklistArgsEx{"bob", &results}));
            command = c;
            break;
        }
        case 9: {
            auto* c = made<CBlockPushCommand>(client);
            c->SetArgs(std::make_unique<CBlockPushArgs>(
                CBlockPushArgs{"d1", 2, BlockPushKind(2, BlockPushRequest::Query), 1, &results}));
            command = c;
            break;
        }
        case 10: {
            auto* c = made<CQueryPushSettingCommand>(client);
            c->SetArgs(std::make_unique<CQueryPushSettingArgs>(CQueryPushSettingArgs{&results}));
            command = c;
            break;
        }
        case 11: {
            // The upload token; the upload that follows has no data, so it
            // ends at once on its own thread (4001) without any traffic.
            auto args = std::make_unique<CSendFileArgs>();
            args->targetId = "bob";
            args->categoryId = 1;
            args->fileType = 1;
            args->listener = &results;
            args->localPath = w.home;
            auto* c = made<CSendFileCommand>(client);
            c->SetArgs(std::move(args));
            command = c;
            break;
        }
        case 12: {
            auto* c = made<CMessageCommand>(client);
            c->SetArgs(std::make_unique<CMessageArgs>("bob", 1, 3, "TK:TxtMsg", "{}", "", 1, 3, &results));
            command = c;
            break;
        }
        case 13:
            client->OnIncomingPublish("s_msg", "", 1, 0, payload, length, nullptr);
            return 0;
        default:
            client->OnIncomingPublish("s_ntf", "", 1, 0, payload, length, nullptr);
            return 0;
    }
    command->Callme(payload, length);
    command->Error(status, "1700000123");
    if (which == 11 && results.count() == 0) results.waitForOne();
    // Exactly one result per command (the pulls answer nobody).
    if (results.count() != (answersListener ? 1 : 0)) std::abort();
    return 0;
}

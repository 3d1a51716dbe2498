/*
 * Starts a second copy of the running test binary, limited to one test case, and talks to it over
 * two pipes as newline-ended text lines; it can also start any other program without a channel.
 * The parent's PeerProcess places the child's pipe ends at fixed descriptors and names them in an
 * environment variable. The child's PeerLink reads that variable once and builds its LineChannel
 * from it. wait reaps the child and caches its exit status, which later signal and destructor
 * calls check.
 */
#include "support/PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {
// "<read fd>,<write fd>" of the child's end of the channel.
const char* kChannelVar = "ZORVO_PEER_CHANNEL";
// Where the child's ends are placed (above what a fresh process opens).
constexpr int kChildIn = 200;
constexpr int kChildOut = 201;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// ---- LineChannel

LineChannel::~LineChannel() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

bool LineChannel::send(const std::string& line) {
    // The newline ends the line for receive. Partial writes continue until every byte is out, and
    // an error or a zero-byte write returns false.
    std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(out_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> LineChannel::receive(double seconds) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Bytes past the first newline stay in buffer_ for the next call, so one read carrying two
        // lines yields both.
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        double left = seconds - secondsSince(start);
        if (left <= 0) return std::nullopt;
        pollfd p{in_, POLLIN, 0};
        // The extra millisecond keeps a remainder under 1 ms from becoming a zero time-out that
        // spins: with 0.0004 s left, the poll waits 1 ms.
        int r = ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;  // time-out: checked above
        char chunk[4096];
        ssize_t n = ::read(in_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // End of file gives nothing, even when an unfinished line is buffered.
        if (n <= 0) return std::nullopt;  // the other side closed
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// ---- PeerProcess

PeerProcess::~PeerProcess() {
    // Only a child not yet reaped by wait is killed, then reaped here so it leaves no zombie.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool PeerProcess::start(const std::string& testName, const std::map<std::string, std::string>& env) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the parent's ends out of the child; only the dup2 copies survive the
    // spawn.
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string v(*e);
        std::string name = v.substr(0, v.find('='));
        // The child runs its one case whole: a shard of ctest's
        // (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) would filter it away.
        if (name == "GTEST_TOTAL_SHARDS" || name == "GTEST_SHARD_INDEX" || name == "GTEST_SHARD_STATUS_FILE") continue;
        // Variables the caller sets, and a channel variable inherited from a parent peer, are
        // replaced rather than duplicated.
        if (env.count(name) == 0 && name != kChannelVar) vars.push_back(v);
    }
    for (auto& [name, value] : env) vars.push_back(name + "=" + value);
    vars.push_back(std::string(kChannelVar) + "=" + std::to_string(kChildIn) + "," + std::to_string(kChildOut));
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    // On Linux /proc/self/exe is the running test binary. The filter runs only the named case, and
    // the disabled flag lets it match a DISABLED_ case.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=" + testName,
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto another number clears close-on-exec for the child's copy.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], kChildIn);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], kChildOut);
    pid_t child = -1;
    int rc = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The parent's copies of the child's ends are already closed, so once the child exits, receive
    // sees end of file instead of waiting.
    if (rc != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    pid_ = child;
    // The parent reads what the child writes and writes what the child reads.
    channel_.emplace(fromChild[0], toChild[1]);
    return true;
}

bool PeerProcess::startProgram(const std::vector<std::string>& argv) {
    // A second start on the same object is refused. The program inherits this environment, and
    // args[0] must be a path, as it is not looked up in PATH.
    if (argv.empty() || pid_ > 0) return false;
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (auto& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, args[0].c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return false;
    pid_ = child;
    return true;
}

bool PeerProcess::signal(int number) {
    // Once reaped, the pid may belong to another process, so a finished child is never signalled.
    return pid_ > 0 && !status_ && ::kill(pid_, number) == 0;
}

bool PeerProcess::send(const std::string& line) {
    return channel_ && channel_->send(line);
}

std::optional<std::string> PeerProcess::receive(double seconds) {
    if (!channel_) return std::nullopt;
    return channel_->receive(seconds);
}

std::optional<int> PeerProcess::wait(double seconds) {
    // A cached status returns at once; a process never started gives nothing.
    if (status_ || pid_ <= 0) return status_;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // A child ended by a signal reports -1.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        if (r < 0 || secondsSince(start) > seconds) return std::nullopt;
        // Polls every 5 ms until the deadline, then gives nothing and leaves the child running.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- PeerLink

std::optional<LineChannel>& PeerLink::fromEnvironment() {
    // Parsed once per process, so every caller shares one channel and its buffered bytes. Without
    // the variable, or without its comma, the result stays empty.
    static std::optional<LineChannel> channel = []() -> std::optional<LineChannel> {
        const char* v = std::getenv(kChannelVar);
        if (!v) return std::nullopt;
        std::string s(v);
        auto comma = s.find(',');
        if (comma == std::string::npos) return std::nullopt;
        return std::optional<LineChannel>(std::in_place, std::atoi(s.substr(0, comma).c_str()),
                                          std::atoi(s.substr(comma + 1).c_str()));
    }();
    return channel;
}

std::string PeerLink::env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // An unset variable and an empty one both give the empty string.
    return v ? std::string(v) : std::string();
}

}  // namespace testsupport

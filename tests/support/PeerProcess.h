// A second process for tests whose subject is process-wide (one transport
// channel, one store, one messaging client per process): the test program
// runs itself again, limited to one DISABLED_ case that plays the other
// party. The two processes exchange lines of text over a pair of pipes; the
// child finds its end with PeerLink::fromEnvironment(), and skips its case
// when it was not started this way.
//
// It also runs another program of the build (startProgram()), without the
// line channel, for tests of a program's own command line.
//
// Thread contract: one thread per object. Every wait is bounded in real time.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One end of the line channel: lines out on one descriptor, in on another.
class LineChannel {
public:
    LineChannel(int in, int out) : in_(in), out_(out) {}
    LineChannel(const LineChannel&) = delete;
    LineChannel& operator=(const LineChannel&) = delete;
    ~LineChannel();
    // False when the other side has gone. A line must not hold "\n".
    bool send(const std::string& line);
    // The next line; nothing when none came within `seconds` or the other
    // side closed its end.
    std::optional<std::string> receive(double seconds = 30);

private:
    int in_, out_;
    std::string buffer_;
};

class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    // Ends a child that is still running (SIGKILL to its own pid) and reaps it.
    ~PeerProcess();

    // Runs this program again with "--gtest_filter=<testName>" and the
    // disabled cases allowed, its environment being this one plus `env`
    // (without GoogleTest's shard variables: the child runs its case whole).
    bool start(const std::string& testName, const std::map<std::string, std::string>& env = {});
    // Runs the program `argv[0]` (a path) with `argv`, in this environment,
    // its output going where this process's goes. No line channel.
    bool startProgram(const std::vector<std::string>& argv);
    // Sends signal `number` to the child while it runs; false once it has ended.
    bool signal(int number);
    bool send(const std::string& line);
    std::optional<std::string> receive(double seconds = 30);
    // The child's exit status once it ended (-1 when a signal ended it);
    // nothing when it still runs after `seconds`.
    std::optional<int> wait(double seconds = 60);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::optional<LineChannel> channel_;
};

// The child's side.
class PeerLink {
public:
    // The channel to the parent; nothing when this process was not started
    // by PeerProcess.
    static std::optional<LineChannel>& fromEnvironment();
    // A variable of the environment the parent gave ("" when absent).
    static std::string env(const std::string& name);
};

}  // namespace testsupport

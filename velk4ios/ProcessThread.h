// A thread that runs modules periodically: each module says how long until
// it wants to run again (TimeUntilNextProcess, milliseconds) and is run
// (Process) when that time has come. Time is the process clock
// (platform/Clock.h), so a test on the manual clock moves time and the
// modules run as it passes.
//
// Thread contract: RegisterModule, DeRegisterModule, Start and Stop from any
// thread except the process thread itself. Once DeRegisterModule or Stop
// returns, the module is not run again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class Module {
public:
    virtual ~Module() = default;
    virtual std::int64_t TimeUntilNextProcess() = 0;
    virtual std::int32_t Process() = 0;
};

class ProcessThread {
public:
    ProcessThread() = default;
    ~ProcessThread();
    ProcessThread(const ProcessThread&) = delete;
    ProcessThread& operator=(const ProcessThread&) = delete;

    int Start();  // 0, or -1 when already started
    int Stop();   // 0; waits for the thread to end
    void RegisterModule(Module* module);
    void DeRegisterModule(Module* module);

    // Milliseconds on the process clock (shared by the modules).
    static std::int64_t NowMs();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Module*> modules_;
    bool stop_ = false;
    bool changed_ = false;
    std::thread thread_;
};

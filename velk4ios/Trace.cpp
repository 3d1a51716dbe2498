#include "velk4ios/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct TraceState {
    std::recursive_mutex mutex;
    int filter = kTraceError;
    FILE* file = nullptr;
    TraceCallback* callback = nullptr;
};

TraceState& state() {
    static TraceState s;
    return s;
}

}  // namespace

void Trace::Add(int level, int module, int id, const char* format, ...) {
    TraceState& s = state();
    std::lock_guard lock(s.mutex);
    if ((level & s.filter) == 0) return;
    if (!s.file && !s.callback) return;
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    int length = n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1;
    if (s.file) {
        std::fprintf(s.file, "(%d:%d:%d) %s\n", level, module, id, line);
        std::fflush(s.file);
    }
    if (s.callback) s.callback->Print(level, line, length);
}

void Trace::SetLevelFilter(int filter) {
    std::lock_guard lock(state().mutex);
    state().filter = filter;
}

int Trace::LevelFilter() {
    std::lock_guard lock(state().mutex);
    return state().filter;
}

int Trace::SetTraceFile(const std::string& path) {
    TraceState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return 0;
    s.file = std::fopen(path.c_str(), "a");
    return s.file ? 0 : -1;
}

void Trace::SetTraceCallback(TraceCallback* callback) {
    std::lock_guard lock(state().mutex);
    state().callback = callback;
}

TraceCallback* Trace::GetTraceCallback() {
    std::lock_guard lock(state().mutex);
    return state().callback;
}

#include "velk4ios/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/Clock.h"

namespace {

// A line of one format written less than this long after the last one of
// that format is only counted; the next one written says how many were left
// out. Per-packet lines (a flood of unusable datagrams) so write about one
// line a second instead of one per packet.
constexpr double kRepeatSeconds = 1.0;

struct Repeats {
    double lastWritten = 0;
    unsigned long long leftOut = 0;
};

struct TraceState {
    std::recursive_mutex mutex;
    int filter = kTraceError;
    FILE* file = nullptr;
    TraceCallback* callback = nullptr;
    // By format (the call site); entry and exit lines are not limited.
    std::map<const char*, Repeats> repeats;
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
    unsigned long long leftOut = 0;
    if ((level & (kTraceDebug | kTraceInfo)) == 0) {
        double now = platform::clock().now();
        auto [it, first] = s.repeats.try_emplace(format);
        Repeats& r = it->second;
        if (!first && now - r.lastWritten < kRepeatSeconds && now >= r.lastWritten) {
            ++r.leftOut;
            return;
        }
        r.lastWritten = now;
        leftOut = r.leftOut;
        r.leftOut = 0;
    }
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    if (leftOut > 0 && n < static_cast<int>(sizeof line) - 1) {
        int more =
            std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " (and %llu more like it)", leftOut);
        if (more > 0) n += more;
    }
    int length = n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1;
    if (s.file) {
        std::fprintf(s.file, "(%d:%d:%d) %s\n", level, module, id, line);
        std::fflush(s.file);
    }
    if (s.callback) s.callback->Print(level, line, length);
}

void Trace::SetLevelFilter(int filter) {
    std::lock_guard lock(state().mutex);
    state().repeats.clear();  // a new listener or filter hears every kind of line afresh
    state().filter = filter;
}

int Trace::LevelFilter() {
    std::lock_guard lock(state().mutex);
    return state().filter;
}

int Trace::SetTraceFile(const std::string& path) {
    TraceState& s = state();
    std::lock_guard lock(s.mutex);
    s.repeats.clear();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return 0;
    s.file = std::fopen(path.c_str(), "a");
    return s.file ? 0 : -1;
}

void Trace::SetTraceCallback(TraceCallback* callback) {
    std::lock_guard lock(state().mutex);
    state().repeats.clear();  // a new listener or filter hears every kind of line afresh
    state().callback = callback;
}

TraceCallback* Trace::GetTraceCallback() {
    std::lock_guard lock(state().mutex);
    return state().callback;
}

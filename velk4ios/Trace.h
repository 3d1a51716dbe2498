// The media layer's trace facility: one process-wide filter, an optional
// trace file and an optional callback. Every line carries a level, a module
// and an id; it is formatted into at most 255 characters and written only
// when its level passes the filter. Lines of one format (other than the
// entry, exit and "already" levels) come at most once a second of the
// process clock; the next one written counts those left out. A new filter,
// file or callback starts the count afresh.
//
// Levels: kTraceError (4) for failures, kTraceStream (0x400) for per-packet
// notes, kTraceDebug (0x800) for entry and exit lines, kTraceInfo (0x1000)
// for "already" notes. Modules: kTraceVoice (1), kTraceVideo (2),
// kTraceTransport (5). The media layer writes with the id kTraceId (9999).
//
// Thread contract: any thread. The callback is called on the thread that
// writes the line, under the trace's own lock, so it must not block; once
// SetTraceCallback(nullptr) returns, it is not called again.
#pragma once

#include <string>

enum TraceLevel : int {
    kTraceNone = 0,
    kTraceError = 0x0004,
    kTraceStream = 0x0400,
    kTraceDebug = 0x0800,
    kTraceInfo = 0x1000,
    kTraceAll = 0xffff,
};

enum TraceModule : int {
    kTraceVoice = 1,
    kTraceVideo = 2,
    kTraceTransport = 5,
};

constexpr int kTraceId = 9999;

class TraceCallback {
public:
    virtual ~TraceCallback() = default;
    virtual void Print(int level, const char* message, int length) = 0;
};

class Trace {
public:
    static void Add(int level, int module, int id, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // The media layer's debug lines "<name> into" and "<name> out", written
    // as an operation starts and as it ends.
    static void Into(const char* name) { Add(kTraceDebug, kTraceVoice, kTraceId, "%s into", name); }
    static void Out(const char* name) { Add(kTraceDebug, kTraceVoice, kTraceId, "%s out", name); }

    static void SetLevelFilter(int filter);
    static int LevelFilter();
    // An empty path closes the file. Returns 0, or -1 when the file cannot be
    // opened (tracing then goes on without a file).
    static int SetTraceFile(const std::string& path);
    static void SetTraceCallback(TraceCallback* callback);
    static TraceCallback* GetTraceCallback();
};

// A planted fault for the thread-safety check (scripts/thread-safety.sh):
// `count_` is read without its lock. The check must refuse this file.
#include "platform/ThreadSafety.h"

class Counter {
public:
    void add() EXCLUDES(mutex_) {
        platform::MutexLock hold(mutex_);
        ++count_;
    }
    int value() const { return count_; }

private:
    mutable platform::Mutex mutex_;
    int count_ GUARDED_BY(mutex_) = 0;
};

int readCounter(Counter& c) {
    c.add();
    return c.value();
}

// Thread rules the compiler checks.
//
// Clang's thread-safety analysis (-Wthread-safety) reads these attributes;
// other compilers see nothing. A member written `GUARDED_BY(mutex_)` may be
// touched only while `mutex_` is held, a function marked `REQUIRES(mutex_)`
// may be called only with it held, and one marked `EXCLUDES(mutex_)` only
// without it. libstdc++'s std::mutex carries no attributes, so guarded state
// uses `platform::Mutex` and `platform::MutexLock` below.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ZORVO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define ZORVO_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) ZORVO_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY ZORVO_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) ZORVO_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) ZORVO_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) ZORVO_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ZORVO_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define REQUIRES(...) ZORVO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) ZORVO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZORVO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ZORVO_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) ZORVO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) ZORVO_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) ZORVO_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ZORVO_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace platform {

// A std::mutex the analysis knows. `native()` is for condition variables,
// through `MutexLock::wait`, not for locking by hand.
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

    // Tells the analysis the caller holds this mutex (for a lock taken where
    // it cannot see, such as a call-back run under it).
    void assertHeld() const ASSERT_CAPABILITY(this) {}

    std::mutex& native() { return m_; }

private:
    std::mutex m_;
};

// Holds a Mutex for its scope. It may be released and taken again, and it
// waits on a condition variable with the mutex released meanwhile.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& m) ACQUIRE(m) : lock_(m.native()) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() RELEASE() { lock_.unlock(); }
    void lock() ACQUIRE() { lock_.lock(); }

    void wait(std::condition_variable& cv) { cv.wait(lock_); }
    template <class Predicate>
    void wait(std::condition_variable& cv, Predicate pred) {
        cv.wait(lock_, pred);
    }
    template <class Duration, class Predicate>
    bool waitFor(std::condition_variable& cv, Duration d, Predicate pred) {
        return cv.wait_for(lock_, d, pred);
    }
    template <class TimePoint, class Predicate>
    bool waitUntil(std::condition_variable& cv, TimePoint t, Predicate pred) {
        return cv.wait_until(lock_, t, pred);
    }
    // For a wait that takes the standard lock (the process clock's waits).
    std::unique_lock<std::mutex>& native() { return lock_; }

private:
    std::unique_lock<std::mutex> lock_;
};

// A std::recursive_mutex the analysis knows: for state whose call-backs,
// run under the lock, may call back in. The analysis sees only what one
// function does, so a nested lock it can see is still reported; split such
// a function into a locked and an unlocked entry.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    void assertHeld() const ASSERT_CAPABILITY(this) {}

private:
    std::recursive_mutex m_;
};

// Holds a RecursiveMutex for its scope; it may be released and taken again.
class SCOPED_CAPABILITY RecursiveMutexLock {
public:
    explicit RecursiveMutexLock(RecursiveMutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~RecursiveMutexLock() RELEASE() {
        if (held_) m_.unlock();
    }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

    void unlock() RELEASE() {
        m_.unlock();
        held_ = false;
    }
    void lock() ACQUIRE() {
        m_.lock();
        held_ = true;
    }

private:
    RecursiveMutex& m_;
    bool held_ = true;
};

}  // namespace platform

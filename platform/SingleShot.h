// SingleShot<T>: the one answer a request owes its caller, as a value.
//
// A SingleShot holds the target of an answer (a listener object of type T)
// and lets it be answered once: the first answer() calls the target, every
// later one does nothing. A SingleShot destroyed (or overwritten) while still
// unanswered answers with the closing answer of T, SingleShotClosing<T>::close
// (for a request: "closed, no answer will come"), so a caller waiting on it is
// never left waiting. It is move-only: the duty to answer moves with it, and
// a moved-from SingleShot answers nothing.
//
// The target is either owned (made from a std::unique_ptr: destroyed right
// after its answer, or with the SingleShot) or borrowed (made from a plain
// pointer: the caller keeps it alive until it has been answered). A null
// target makes an empty SingleShot, which is never answered.
//
// The closing answer of a target type is declared beside the type:
//     template <> struct platform::SingleShotClosing<MyListener> {
//         static void close(MyListener& l) { l.OnDone(kClosed); }
//     };
//
// Thread contract: answer() and close() may be called from any thread, also
// from two at once: exactly one of them answers. Moving, assigning and
// destroying a SingleShot must not overlap an answer() running on another
// thread (as for any object: its owner decides when it goes).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// Specialised per target type: `static void close(T&)` gives the answer of a
// SingleShot<T> that goes unanswered.
template <class T>
struct SingleShotClosing;

template <class T>
class SingleShot {
public:
    SingleShot() noexcept = default;
    SingleShot(std::nullptr_t) noexcept {}  // NOLINT: an empty answer reads as null
    // Borrowed: the caller keeps `target` alive until it has been answered.
    SingleShot(T* target) noexcept : target_(target), answered_(target == nullptr) {}  // NOLINT
    // Owned: the target goes with its answer.
    template <class U>
    requires std::is_convertible_v<U*, T*> SingleShot(std::unique_ptr<U> target)
    noexcept  // NOLINT
        : target_(target.release()), owned_(target_ != nullptr), answered_(target_ == nullptr) {}

    SingleShot(SingleShot&& other) noexcept
        : target_(std::exchange(other.target_, nullptr)),
          owned_(std::exchange(other.owned_, false)),
          answered_(other.answered_.exchange(true)) {}
    SingleShot& operator=(SingleShot&& other) noexcept {
        if (this != &other) {
            close();
            target_ = std::exchange(other.target_, nullptr);
            owned_ = std::exchange(other.owned_, false);
            answered_ = other.answered_.exchange(true);
        }
        return *this;
    }
    SingleShot(const SingleShot&) = delete;
    SingleShot& operator=(const SingleShot&) = delete;
    ~SingleShot() { close(); }

    // Calls `answer(target)` when nothing has answered yet; true when it did.
    template <class F>
    requires std::is_invocable_v<F, T&>
    bool answer(F&& answer) {
        T* target = claim();
        if (!target) return false;
        std::invoke(std::forward<F>(answer), *target);
        release(target);
        return true;
    }
    // Calls `(target.*method)(args...)` once, as answer() does.
    template <class M, class... A>
    requires std::is_member_function_pointer_v<M>
    bool answer(M method, A&&... args) {
        return answer([&](T& target) { (target.*method)(std::forward<A>(args)...); });
    }
    // Answers with the closing answer when nothing has answered yet.
    void close() {
        answer([](T& target) { SingleShotClosing<T>::close(target); });
    }

    // True while an answer is owed.
    bool pending() const noexcept { return !answered_.load(std::memory_order_acquire); }
    explicit operator bool() const noexcept { return pending(); }
    // The target while an answer is owed (for calls that are not the answer,
    // such as progress), else null. Not for use while another thread may
    // answer.
    T* target() const noexcept { return pending() ? target_ : nullptr; }

private:
    T* claim() noexcept {
        if (answered_.exchange(true, std::memory_order_acq_rel)) return nullptr;
        return target_;
    }
    void release(T* target) noexcept {
        if (owned_) delete target;
    }

    T* target_ = nullptr;
    bool owned_ = false;
    std::atomic<bool> answered_{true};
};

}  // namespace platform

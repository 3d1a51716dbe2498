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
// or given to one SingleShot (an owned target with its own closing answer;
// singleShotCall below makes one for a callback).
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
struct SingleShotClosing {};

template <class T, class = void>
inline constexpr bool kHasSingleShotClosing = false;
template <class T>
inline constexpr bool kHasSingleShotClosing<T, std::void_t<decltype(SingleShotClosing<T>::close(std::declval<T&>()))>> =
    true;

template <class T>
class SingleShot {
public:
    using Closing = std::function<void(T&)>;

    SingleShot() noexcept = default;
    // An empty answer reads as null.
    SingleShot(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
    // Borrowed: the caller keeps `target` alive until it has been answered.
    SingleShot(T* target) noexcept  // NOLINT(google-explicit-constructor)
        : target_(target), answered_(target == nullptr) {
        static_assert(kHasSingleShotClosing<T>, "the target type has no closing answer");
    }
    // Owned: the target goes with its answer.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SingleShot(std::unique_ptr<U> target) noexcept  // NOLINT(google-explicit-constructor)
        : target_(target.release()), owned_(target_ != nullptr), answered_(target_ == nullptr) {
        static_assert(kHasSingleShotClosing<T>, "the target type has no closing answer");
    }
    // Owned, with a closing answer of its own.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SingleShot(std::unique_ptr<U> target, Closing closing) noexcept
        : target_(target.release()),
          owned_(target_ != nullptr),
          closing_(std::move(closing)),
          answered_(target_ == nullptr) {}

    SingleShot(SingleShot&& other) noexcept
        : target_(std::exchange(other.target_, nullptr)),
          owned_(std::exchange(other.owned_, false)),
          closing_(std::move(other.closing_)),
          answered_(other.answered_.exchange(true)) {}
    SingleShot& operator=(SingleShot&& other) noexcept {
        if (this != &other) {
            close();
            target_ = std::exchange(other.target_, nullptr);
            owned_ = std::exchange(other.owned_, false);
            closing_ = std::move(other.closing_);
            answered_ = other.answered_.exchange(true);
        }
        return *this;
    }
    SingleShot(const SingleShot&) = delete;
    SingleShot& operator=(const SingleShot&) = delete;
    ~SingleShot() { close(); }

    // Calls `answer(target)` when nothing has answered yet; true when it did.
    template <class F, class = std::enable_if_t<std::is_invocable_v<F, T&>>>
    bool answer(F&& answer) {
        T* target = claim();
        if (!target) return false;
        std::invoke(std::forward<F>(answer), *target);
        release(target);
        return true;
    }
    // Calls `(target.*method)(args...)` once, as answer() does.
    template <class M, class... A, class = std::enable_if_t<std::is_member_function_pointer_v<M>>>
    bool answer(M method, A&&... args) {
        return answer([&](T& target) { (target.*method)(std::forward<A>(args)...); });
    }
    // Answers with the closing answer when nothing has answered yet.
    void close() {
        answer([this](T& target) {
            if (closing_) {
                closing_(target);
            } else if constexpr (kHasSingleShotClosing<T>) {
                SingleShotClosing<T>::close(target);
            }
        });
    }

    // Gives up the duty without answering (the same target is answered
    // through another SingleShot): returns the target, which the caller then
    // owns when it was owned.
    T* release() noexcept { return claim(); }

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
    Closing closing_;
    std::atomic<bool> answered_{true};
};

// A callback called once: answer(args...) calls it, and one dropped
// unanswered calls it with `closing...`. An empty callback makes an empty
// SingleShotCall.
template <class... Args>
using SingleShotCall = SingleShot<std::function<void(Args...)>>;

template <class... Args>
SingleShotCall<Args...> singleShotCall(std::type_identity_t<std::function<void(Args...)>> callback,
                                       std::decay_t<Args>... closing) {
    using Callback = std::function<void(Args...)>;
    if (!callback) return {};
    return SingleShotCall<Args...>(std::make_unique<Callback>(std::move(callback)),
                                   [... closing = std::move(closing)](Callback& f) { f(closing...); });
}

}  // namespace platform

#include "platform/Timer.h"

#include "platform/Clock.h"

namespace platform {

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(interval > 0 ? interval : 0.0001), repeats_(repeats), block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block) {
    std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(block)));
    t->fireDate_ = clock().now() + t->interval_;
    t->arm();
    return t;
}

void Timer::arm() {
    if (armed_) RunLoop::main().cancel(armed_);
    armed_ = 0;
    if (!valid_ || fireDate_ >= kDistantFuture) return;
    // The run loop's entry keeps the timer alive until it fires or is moved.
    auto self = shared_from_this();
    armed_ = RunLoop::main().schedule(fireDate_, [self] {
        if (!self->valid_) return;
        self->armed_ = 0;
        self->fire();
    });
}

void Timer::setFireDate(double date) {
    if (!valid_) return;
    fireDate_ = date;
    arm();
}

void Timer::resumeTimer() {
    setFireDate(clock().now());
}

void Timer::resumeTimerAfterTimeInterval(double seconds) {
    setFireDate(clock().now() + seconds);
}

void Timer::fire() {
    if (!valid_) return;
    auto self = shared_from_this();  // the block may drop the last outside reference
    if (repeats_) {
        // The next firing keeps the period, skipping periods that passed.
        double now = clock().now();
        double next = fireDate_ + interval_;
        if (next <= now) next = now + interval_;
        fireDate_ = next;
        arm();
    } else {
        valid_ = false;
        if (armed_) RunLoop::main().cancel(armed_);
        armed_ = 0;
    }
    if (block_) block_(*this);
    if (!repeats_) block_ = nullptr;
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (armed_) RunLoop::main().cancel(armed_);
    armed_ = 0;
    block_ = nullptr;
}

}  // namespace platform

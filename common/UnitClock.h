// UnitClock.h -- where the program gets its time and how it sleeps. The program runs on
// the steady clock; tests install a virtual clock whose time moves only when somebody
// sleeps, so a 50 s sweep runs in milliseconds.
#pragma once

#include <cstdint>

class TClock
{
public:
    virtual ~TClock() = default;
    /// Microseconds since an arbitrary fixed start; never goes backwards.
    virtual std::int64_t NowMicros() const = 0;
    /// Blocks (steady clock) or advances time (virtual clock) by `ms` milliseconds.
    virtual void SleepMillis(int ms) = 0;
};

/// Real time: std::chrono::steady_clock and a real sleep.
class TSteadyClock : public TClock
{
public:
    std::int64_t NowMicros() const override;
    void SleepMillis(int ms) override;
};

/// Virtual time: starts at 0 and advances only through SleepMillis and Advance.
class TVirtualClock : public TClock
{
public:
    std::int64_t NowMicros() const override { return now_; }
    void SleepMillis(int ms) override;
    void Advance(std::int64_t micros);

private:
    std::int64_t now_ = 0;
};

/// The clock in use. Without SetClock it is a process-wide steady clock.
TClock& Clock();
/// Installs `clock` (not owned; nullptr goes back to the steady clock).
void SetClock(TClock* clock);

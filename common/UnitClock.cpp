// UnitClock.cpp -- steady and virtual clocks.
#include "common/UnitClock.h"

#include <chrono>
#include <thread>

// Supplies time and sleeping through one replaceable pointer, which starts at the real clock. The
// virtual clock only adds to a counter, so SleepMillis(50) moves it by 50000 microseconds and
// returns at once.
std::int64_t TSteadyClock::NowMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSteadyClock::SleepMillis(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TVirtualClock::SleepMillis(int ms)
{
    if (ms > 0)
        now_ += static_cast<std::int64_t>(ms) * 1000;
}

void TVirtualClock::Advance(std::int64_t micros)
{
    if (micros > 0)
        now_ += micros;
}

namespace {
TSteadyClock steadyClock;
TClock* currentClock = &steadyClock;
} // namespace

TClock& Clock() { return *currentClock; }

// The caller must keep an installed clock alive until another one replaces it.
void SetClock(TClock* clock) { currentClock = clock ? clock : &steadyClock; }

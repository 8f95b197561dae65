// A progress bar on standard error for long transfers.
#pragma once

#include <chrono>
#include <cstdint>

namespace cli {

class ProgressBar {
  public:
    // `total` bytes expected (0: unknown). With `always` the bar shows from the start;
    // otherwise only on a terminal and once the transfer has run for a second.
    ProgressBar(uint64_t total, bool always, bool never);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Cheap to call often: draws at most ten times a second.
    void update(uint64_t done);
    // Draws the final state and ends the line (when the bar was shown).
    void finish(uint64_t done);

  private:
    void draw(uint64_t done);
    using Clock = std::chrono::steady_clock;
    uint64_t total_;
    bool enabled_;
    bool always_;
    bool shown_ = false;
    Clock::time_point start_;
    Clock::time_point last_;
};

}  // namespace cli

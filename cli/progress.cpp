/*
 * Draws one status line on stderr and redraws it in place with a carriage return. The constructor
 * settles whether anything may show, update limits how often draw runs, and shown_ records that a
 * line is open, so that either finish or the destructor ends it with one newline.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace cli {

namespace {

constexpr int kBarWidth = 30;

// Divides by 1024 until the value is below it or TiB is reached: 1536 gives "1.5 KiB".
std::string Size(double bytes) {
    const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (bytes >= 1024 && u < 4) {
        bytes /= 1024;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
    return buf;
}

}  // namespace

ProgressBar::ProgressBar(uint64_t total, bool always, bool never)
    : total_(total),
      enabled_(!never && (always || isatty(STDERR_FILENO))),
      always_(always),
      start_(Clock::now()),
      last_(start_) {}

ProgressBar::~ProgressBar() {
    if (shown_) std::fputc('\n', stderr);
}

void ProgressBar::update(uint64_t done) {
    if (!enabled_) return;
    Clock::time_point now = Clock::now();
    if (!always_ && now - start_ < std::chrono::seconds(1)) return;
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    draw(done);
}

// A transfer too short for update to have drawn anything leaves no output here either.
void ProgressBar::finish(uint64_t done) {
    if (!enabled_ || !shown_) return;
    draw(done);
    std::fputc('\n', stderr);
    shown_ = false;
}

void ProgressBar::draw(uint64_t done) {
    double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string rate = seconds > 0 ? Size(static_cast<double>(done) / seconds) + "/s" : "";
    if (total_ != 0) {
        // Capped so that the bar cannot grow past its width; the byte count printed is still the
        // real one.
        uint64_t shown = done > total_ ? total_ : done;
        int filled = static_cast<int>(shown * kBarWidth / total_);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(kBarWidth, ' ');
        // The trailing blanks cover what a longer previous line left behind.
        std::fprintf(stderr, "\r%3d%% [%s] %s / %s  %s   ", static_cast<int>(shown * 100 / total_),
                     bar.c_str(), Size(static_cast<double>(done)).c_str(),
                     Size(static_cast<double>(total_)).c_str(), rate.c_str());
    } else {
        std::fprintf(stderr, "\r%s  %s   ", Size(static_cast<double>(done)).c_str(), rate.c_str());
    }
    std::fflush(stderr);
    shown_ = true;
}

}  // namespace cli

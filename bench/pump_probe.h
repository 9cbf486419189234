#pragma once
// How long the window thread takes to answer while it works: a thread of its own sends
// WM_NULL to the window every 20 ms and times each answer. A repaint, or a click on Stop
// or Cancel, waits just as long before the window thread looks at it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace vtl::bench {

class PumpProbe {
public:
  explicit PumpProbe(HWND wnd) : wnd_(wnd), thread_([this] { Run(); }) {}
  ~PumpProbe() { Stop(); }
  PumpProbe(const PumpProbe&) = delete;
  PumpProbe& operator=(const PumpProbe&) = delete;

  // Called on the window thread: it answers the last message sent while the probe ends.
  void Stop() {
    done_ = true;
    while (!ended_) {
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      ::Sleep(1);
    }
    if (thread_.joinable()) thread_.join();
  }
  // "<what>: answered N times, slowest X ms, 99 % within Y ms"; call after Stop.
  void Print(const char* what) {
    std::vector<double> ms = answers_;
    std::sort(ms.begin(), ms.end());
    const double slowest = ms.empty() ? 0 : ms.back();
    const double p99 = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("%-28s answered %zu times, slowest %.0f ms, 99%% within %.0f ms%s\n", what, ms.size(),
                slowest, p99, unanswered_ ? " (some not at all within 10 s)" : "");
  }

private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    while (!done_) {
      const auto t0 = Clock::now();
      DWORD_PTR result = 0;
      if (!::SendMessageTimeoutW(wnd_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) unanswered_ = true;
      else answers_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      ::Sleep(20);
    }
    ended_ = true;
  }

  HWND wnd_;
  std::atomic<bool> done_{false}, ended_{false};
  bool unanswered_ = false;
  std::vector<double> answers_;
  std::thread thread_;
};

}  // namespace vtl::bench

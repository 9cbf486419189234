#pragma once
// What a long-running routine needs from its caller to keep the window alive and to stop
// early: a pump that processes pending window messages between items, and a stop flag
// that a Stop or Cancel button sets. Logic code never touches a window itself.
#include <atomic>
#include <chrono>
#include <functional>

namespace vtl {

struct WorkControl {
  std::function<void()> pump;   // may be empty (tests, scheduler runs without a window)
  const bool* stop = nullptr;   // may be null: the work cannot be stopped
  // The stop flag of work running on a worker thread, set from the window thread.
  const std::atomic<bool>* stopFlag = nullptr;

  void Pump() const { if (pump) pump(); }
  bool Stopped() const {
    return (stop != nullptr && *stop) || (stopFlag != nullptr && stopFlag->load(std::memory_order_relaxed));
  }
};

// Passes the calls on to pump at most once per interval (the first one at once). Asking
// the window's message queue is a round trip to the system, under Wine to its server, and
// costs more than listing a small folder; a walk that asked at every folder spent a tenth
// of its time there. A Stop press still gets through within the interval plus one folder
// listing or one batch of files, and the scan page's 50 ms label timer keeps its pace.
inline std::function<void()> PacedPump(std::function<void()> pump,
                                       std::chrono::milliseconds every = std::chrono::milliseconds(15)) {
  if (!pump) return pump;
  return [pump = std::move(pump), every, last = std::chrono::steady_clock::time_point{}]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (last != std::chrono::steady_clock::time_point{} && now - last < every) return;
    pump();
    last = std::chrono::steady_clock::now();
  };
}

// Receives the position of a progress bar that a routine drives (shredding, archives).
class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void SetMax(long long max) = 0;
  virtual void SetPosition(long long pos) = 0;
  virtual long long Position() const = 0;
};

}  // namespace vtl

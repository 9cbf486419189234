#pragma once
// What a long-running routine needs from its caller to keep the window alive and to stop
// early: a pump that processes pending window messages between items, and a stop flag
// that a Stop or Cancel button sets. Logic code never touches a window itself.
#include <functional>

namespace vtl {

struct WorkControl {
  std::function<void()> pump;   // may be empty (tests, scheduler runs without a window)
  const bool* stop = nullptr;   // may be null: the work cannot be stopped

  void Pump() const { if (pump) pump(); }
  bool Stopped() const { return stop != nullptr && *stop; }
};

// Receives the position of a progress bar that a routine drives (shredding, archives).
class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void SetMax(long long max) = 0;
  virtual void SetPosition(long long pos) = 0;
  virtual long long Position() const = 0;
};

}  // namespace vtl

#pragma once
#include "frame/ui/layer.h"
// Long work on a worker thread. The window thread stays in its own message loop, so the
// window repaints and Cancel is answered at once, and no message loop runs inside a
// button's handler (the re-entrancy that nested loops invited). The job learns of Cancel
// through one stop flag, and tells the window thread what to show by posting: each posted
// call runs there, in the order posted, followed by the job's end.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "frame/work.h"

namespace vtl::ui {

class BackgroundJob : public std::enable_shared_from_this<BackgroundJob> {
public:
  // What the job, on its worker thread, may use.
  class Context {
  public:
    bool Stopped() const { return job_.stop_.load(std::memory_order_relaxed); }
    // Runs `f` on the window thread, after everything posted before it.
    void Post(std::function<void()> f) const;
    // Runs `f` on the window thread and waits for it: a question to the user, whose
    // dialog has its own message loop there.
    void Ask(const std::function<void()>& f) const;
    // For routines that take a WorkControl: no pump (none is needed off the window
    // thread), and this job's stop flag.
    WorkControl Work() const { return WorkControl{{}, nullptr, &job_.stop_}; }

  private:
    friend class BackgroundJob;
    explicit Context(BackgroundJob& job) : job_(job) {}
    BackgroundJob& job_;
  };

  // Starts `job` on a worker thread. `done` runs on the calling (window) thread once the
  // job has returned and everything it posted has run. A job that throws ends there; the
  // failure is traced and `done` still runs.
  static std::shared_ptr<BackgroundJob> Start(std::function<void(Context&)> job,
                                              std::function<void()> done);
  ~BackgroundJob();

  // Asks the job to stop (any thread).
  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  bool Finished() const { return finished_; }

  // How many jobs have started and not yet finished, in the whole program.
  static int Running();
  // True while `job` (a feature's last one, say; may be empty) has not finished.
  static bool StillRunning(const std::shared_ptr<BackgroundJob>& job) { return job && !job->Finished(); }
  // Serves the window thread's messages until every job has finished: for the end of the
  // program and for tests, never for a button's handler.
  static void WaitForAll();
  // Asks every running job to stop, then waits for them (the main window's closing: the
  // pages a job reports to must outlive it).
  static void StopAllAndWait();

private:
  BackgroundJob() = default;
  void Finish();

  std::atomic<bool> stop_{false};
  bool finished_ = false;
  std::function<void()> done_;
  std::thread worker_;
};

// A progress bar on the window thread fed by a job: the latest maximum and position reach
// it by posting, with at most one update waiting at a time however often the job reports.
class PostedProgress final : public ProgressSink {
public:
  PostedProgress(const BackgroundJob::Context& job, ProgressSink& shown);
  void SetMax(long long max) override;
  void SetPosition(long long pos) override;
  long long Position() const override { return state_->pos.load(); }

private:
  struct State {
    std::atomic<long long> max{-1}, pos{0};
    std::atomic<bool> waiting{false};
  };
  void Send();
  const BackgroundJob::Context& job_;
  ProgressSink& shown_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vtl::ui

#include "frame/ui/background_job.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl::ui {

namespace {

constexpr UINT kRunPosted = WM_APP + 0x51;
constexpr UINT_PTR kGoOnTimer = 1;
// The longest the posted calls hold the window thread before its own messages are served.
constexpr ULONGLONG kSliceMs = 20;

// The calls posted by jobs, run in order by a message-only window of the thread that
// started the first job. One queue for all jobs keeps each job's calls in order; a message
// is posted only when the queue was empty, and each message runs the calls waiting (for a
// slice of time at most), so a job that posts fast never fills the thread's message queue.
struct Mailbox {
  std::mutex lock;
  std::deque<std::function<void()>> calls;
  HWND wnd = nullptr;
  std::atomic<int> running{0};
  std::vector<std::weak_ptr<BackgroundJob>> jobs;  // window thread only
};

Mailbox& Box() {
  static Mailbox box;
  return box;
}

LRESULT CALLBACK MailboxProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kGoOnTimer) ::KillTimer(wnd, kGoOnTimer);
  else if (msg != kRunPosted) return ::DefWindowProcW(wnd, msg, wp, lp);
  const ULONGLONG started = ::GetTickCount64();
  for (;;) {
    std::function<void()> call;
    {
      Mailbox& box = Box();
      std::lock_guard hold(box.lock);
      if (box.calls.empty()) return 0;
      // The window's own messages come between: a job that posts much gets the window
      // thread in slices, and the rest waits for a timer, which comes after painting.
      if (::GetTickCount64() - started >= kSliceMs) {
        ::SetTimer(wnd, kGoOnTimer, 0, nullptr);
        return 0;
      }
      call = std::move(box.calls.front());
      box.calls.pop_front();
    }
    try {
      call();
    } catch (...) {
      TraceCaught(L"background job", L"a call posted to the window thread");
    }
  }
}

HWND MailboxWindow() {
  Mailbox& box = Box();
  if (!box.wnd) {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = MailboxProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VantrelJobMailbox";
    ::RegisterClassExW(&wc);
    box.wnd = ::CreateWindowExW(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  }
  return box.wnd;
}

void PostToWindowThread(std::function<void()> f) {
  Mailbox& box = Box();
  bool wasEmpty = false;
  {
    std::lock_guard hold(box.lock);
    wasEmpty = box.calls.empty();
    box.calls.push_back(std::move(f));
  }
  // Otherwise a message or the timer is on its way, or the window thread runs the queue now.
  if (wasEmpty) ::PostMessageW(box.wnd, kRunPosted, 0, 0);
}

}  // namespace

void BackgroundJob::Context::Post(std::function<void()> f) const { PostToWindowThread(std::move(f)); }

void BackgroundJob::Context::Ask(const std::function<void()>& f) const {
  struct Answer {
    std::mutex lock;
    std::condition_variable given;
    bool done = false;
  };
  auto answer = std::make_shared<Answer>();
  PostToWindowThread([&f, answer] {
    // The worker waits for this call, so what it refers to is alive while it runs.
    try {
      f();
    } catch (...) {
      TraceCaught(L"background job", L"a question asked on the window thread");
    }
    std::lock_guard hold(answer->lock);
    answer->done = true;
    answer->given.notify_one();
  });
  std::unique_lock hold(answer->lock);
  answer->given.wait(hold, [&] { return answer->done; });
}

PostedProgress::PostedProgress(const BackgroundJob::Context& job, ProgressSink& shown)
    : job_(job), shown_(shown) {}

void PostedProgress::SetMax(long long max) {
  state_->max = max;
  Send();
}

void PostedProgress::SetPosition(long long pos) {
  state_->pos = pos;
  Send();
}

void PostedProgress::Send() {
  if (state_->waiting.exchange(true)) return;
  job_.Post([state = state_, &shown = shown_] {
    state->waiting = false;
    if (const long long max = state->max.exchange(-1); max >= 0) shown.SetMax(max);
    shown.SetPosition(state->pos.load());
  });
}

std::shared_ptr<BackgroundJob> BackgroundJob::Start(std::function<void(Context&)> job,
                                                    std::function<void()> done) {
  std::shared_ptr<BackgroundJob> self(new BackgroundJob);
  self->done_ = std::move(done);
  MailboxWindow();
  ++Box().running;
  std::erase_if(Box().jobs, [](const std::weak_ptr<BackgroundJob>& j) { return j.expired(); });
  Box().jobs.push_back(self);
  // The worker holds the job until its end has been posted; the end holds it until it ran.
  self->worker_ = std::thread([self, job = std::move(job)]() mutable {
    // Shell and COM calls (links, the history store, the task scheduler) need the thread
    // to have joined an apartment, as the window thread has.
    const win::ComInit com;
    Context context(*self);
    try {
      job(context);
    } catch (...) {
      TraceCaught(L"background job", L"the job");
    }
    PostToWindowThread([self] { self->Finish(); });
  });
  return self;
}

void BackgroundJob::Finish() {
  if (worker_.joinable()) worker_.join();
  finished_ = true;
  --Box().running;
  if (auto done = std::move(done_)) done();
}

BackgroundJob::~BackgroundJob() {
  // Only reached after Finish (the worker and the posted end both hold the job), unless
  // the program ends with a job still running: then the worker is left to the exit.
  if (worker_.joinable()) worker_.detach();
}

int BackgroundJob::Running() { return Box().running.load(); }

void BackgroundJob::WaitForAll() {
  while (Running() > 0) {
    MSG msg;
    if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_FAILED) ::Sleep(10);
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

void BackgroundJob::StopAllAndWait() {
  for (const auto& j : Box().jobs)
    if (auto job = j.lock()) job->Stop();
  WaitForAll();
}

}  // namespace vtl::ui

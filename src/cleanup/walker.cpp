#include "cleanup/walker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool StartsWith(const std::wstring& s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && std::wstring_view(s).substr(0, prefix.size()) == prefix;
}

// "X:\a\b\" with nothing the system would resolve or trim: no "/", no empty, "." or ".."
// part, no part ending in a dot or a blank. Paths from a walk have this form, and the
// duplicate finder opens tens of thousands of them; resolving each again costs a call.
bool IsResolvedPath(const std::wstring& p) {
  if (p.size() < 3 || !((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) ||
      p[1] != L':' || p[2] != L'\\')
    return false;
  size_t start = 3;
  while (start < p.size()) {
    size_t end = p.find(L'\\', start);
    if (end == std::wstring::npos) end = p.size();
    const std::wstring_view part(p.data() + start, end - start);
    if (part.empty() || part == L"." || part == L".." || part.back() == L'.' || part.back() == L' ' ||
        part.find(L'/') != std::wstring_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

// The absolute form of a path as the user would write it, "\\?\" forms turned back.
std::wstring NormalPath(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
  DWORD need = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring out(need, L'\0');
  DWORD got = ::GetFullPathNameW(path.c_str(), need, out.data(), nullptr);
  if (got == 0 || got >= need) return path;
  out.resize(got);
  return out;
}

class BusyGuard {
public:
  explicit BusyGuard(bool& b) : b_(b) { b_ = true; }
  ~BusyGuard() { b_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

private:
  bool& b_;
};

}  // namespace

// A junction or a symbolic link to a folder names a folder that lives elsewhere; entering
// it would list files twice and can loop for ever (a link to its own parent). A reparse
// point without a tag is taken for a link too: that is how Wine shows a Unix symbolic
// link. Other tagged reparse points (cloud placeholders, deduplicated folders) hold real
// content and are entered.
std::wstring ExtendedPath(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;
  if (IsResolvedPath(path)) return L"\\\\?\\" + path;
  const std::wstring full = NormalPath(path);
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

namespace {

constexpr DWORD FetchFlags(bool large) { return large ? FIND_FIRST_EX_LARGE_FETCH : 0; }

// ext: the "\\?\" form of a folder with a trailing backslash.
win::FindHandle OpenListing(std::wstring& ext, DWORD fetch, WIN32_FIND_DATAW& first) {
  const size_t len = ext.size();
  ext += L'*';
  HANDLE h = ::FindFirstFileExW(ext.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr, fetch);
  // Systems before Windows 7 refuse the batch flag as a bad parameter.
  if (h == INVALID_HANDLE_VALUE && fetch != 0 && ::GetLastError() == ERROR_INVALID_PARAMETER)
    h = ::FindFirstFileExW(ext.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr, 0);
  ext.resize(len);
  return win::FindHandle(h);
}

// Lists the tree below ext depth first and hands every entry to the sink: File, Enter
// (before a sub-folder is listed), Leave (after its content, or at once when it cannot be
// listed). A sink call answering false ends the listing. False when the folder itself
// cannot be listed. The same order whether the sink runs the events at once or records
// them for the window's thread.
template <typename Sink>
bool ListTree(std::wstring ext, DWORD fetch, bool recursive, Sink& sink) {
  // One entry per open folder, kept on the heap: a tree thousands of levels deep must not
  // run the thread out of stack.
  struct Level {
    win::FindHandle find;
    size_t extLen;           // the parent's text length, restored on the way up
    WIN32_FIND_DATAW entry;  // the parent's record of this folder, for Leave
  };
  std::vector<Level> levels;
  WIN32_FIND_DATAW fd;
  {
    win::FindHandle root = OpenListing(ext, fetch, fd);
    if (!root) return false;
    levels.push_back({std::move(root), ext.size(), {}});
  }
  bool pending = true;  // fd holds a record not yet looked at
  while (!levels.empty()) {
    if (sink.Stopped()) return true;
    if (!pending && !::FindNextFileW(levels.back().find.get(), &fd)) {
      Level done = std::move(levels.back());
      levels.pop_back();
      if (levels.empty()) return true;
      ext.resize(done.extLen);
      if (!sink.Leave(done.entry)) return true;
      continue;
    }
    pending = false;
    if (IsDotEntry(fd.cFileName)) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!recursive || IsFolderLink(fd)) continue;
      if (!sink.Enter(fd)) return true;
      const size_t extLen = ext.size();
      ext.append(fd.cFileName).push_back(L'\\');
      WIN32_FIND_DATAW first;
      win::FindHandle sub = OpenListing(ext, fetch, first);
      if (!sub) {  // vanished or not ours to read: skipped, the parent goes on
        ext.resize(extLen);
        if (!sink.Leave(fd)) return true;
        continue;
      }
      levels.push_back({std::move(sub), extLen, fd});
      fd = first;
      pending = true;
      continue;
    }
    if (!sink.File(fd)) return true;
  }
  return true;
}

// The events run on the walking thread: the folder text the user knows is kept beside the
// listing, and the pump runs before each folder is listed and after every batch of files.
class EventSink {
public:
  EventSink(TTreeSearchEngine& engine, std::wstring shown, const std::function<bool()>& stopped,
            const std::function<void()>& pump, std::uint64_t& files)
      : e_(engine), shown_(std::move(shown)), stopped_(stopped), pump_(pump), files_(files) {}

  bool Stopped() const { return stopped_(); }
  bool File(const WIN32_FIND_DATAW& fd) {
    ++files_;
    if (e_.OnFile) e_.OnFile(shown_, fd);
    if (++sincePump_ >= TTreeSearchEngine::PumpEvery) {
      sincePump_ = 0;
      pump_();
    }
    return true;
  }
  bool Enter(const WIN32_FIND_DATAW& fd) {
    if (e_.OnEnterFolder) e_.OnEnterFolder(shown_, fd);
    if (stopped_()) return false;
    shown_.append(fd.cFileName).push_back(L'\\');
    pump_();
    return !stopped_();
  }
  bool Leave(const WIN32_FIND_DATAW& fd) {
    shown_.resize(shown_.size() - wcslen(fd.cFileName) - 1);
    if (e_.OnLeaveFolder) e_.OnLeaveFolder(shown_, fd);
    return true;
  }

private:
  TTreeSearchEngine& e_;
  std::wstring shown_;
  const std::function<bool()>& stopped_;
  const std::function<void()>& pump_;
  std::uint64_t& files_;
  unsigned sincePump_ = 0;
};

// Listing is where a walk under Wine spends its time, and it may run on other threads; the
// events must not (they fill the window's list). Each top-level folder of the walk is one
// task: a worker lists its tree into records, and the window's thread plays them back in
// order, so the events come exactly as a walk on one thread gives them.
class ReadAhead {
public:
  struct Record {
    char kind;  // 'F' file, 'E' enter, 'L' leave
    WIN32_FIND_DATAW fd;
  };
  using Chunk = std::vector<Record>;

  ReadAhead(std::vector<std::wstring> folders, DWORD fetch, unsigned workers)
      : tasks_(folders.size()), fetch_(fetch) {
    for (size_t i = 0; i < folders.size(); ++i) tasks_[i].ext = std::move(folders[i]);
    const size_t n = std::min<size_t>(workers, tasks_.size());
    for (size_t i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~ReadAhead() {
    cancel_ = true;
    for (Task& t : tasks_) {
      std::lock_guard<std::mutex> hold(t.lock);
      t.changed.notify_all();
    }
    for (std::thread& th : threads_) th.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next records of task i, waiting for them; empty once the task is finished. wait
  // runs while nothing is ready yet (the window's pump) and may end the wait.
  Chunk Take(size_t i, const std::function<bool()>& wait) {
    current_ = i;
    Task& t = tasks_[i];
    std::unique_lock<std::mutex> hold(t.lock);
    t.changed.notify_all();  // a worker held back by the read-ahead limit may go on
    for (;;) {
      if (!t.ready.empty()) {
        Chunk c = std::move(t.ready.front());
        t.ready.pop_front();
        t.buffered -= c.size();
        t.changed.notify_all();
        return c;
      }
      if (t.finished) return {};
      t.changed.wait_for(hold, std::chrono::milliseconds(10));
      if (t.ready.empty() && !t.finished) {
        hold.unlock();
        if (!wait()) return {};
        hold.lock();
      }
    }
  }

private:
  // What a worker keeps ahead of the window per task it is not yet playing back.
  static constexpr size_t kChunkRecords = 256, kAheadRecords = 4096;

  struct Task {
    std::wstring ext;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Chunk> ready;
    size_t buffered = 0;
    bool finished = false;
  };

  class Recorder {
  public:
    Recorder(ReadAhead& owner, size_t index) : o_(owner), index_(index) { chunk_.reserve(kChunkRecords); }
    bool Stopped() const { return o_.cancel_; }
    bool File(const WIN32_FIND_DATAW& fd) { return Add('F', fd); }
    bool Enter(const WIN32_FIND_DATAW& fd) { return Add('E', fd); }
    bool Leave(const WIN32_FIND_DATAW& fd) { return Add('L', fd); }
    void Flush() {
      Task& t = o_.tasks_[index_];
      std::unique_lock<std::mutex> hold(t.lock);
      t.changed.wait(hold, [&] { return o_.cancel_ || o_.current_ == index_ || t.buffered < kAheadRecords; });
      t.buffered += chunk_.size();
      if (!chunk_.empty()) t.ready.push_back(std::move(chunk_));
      chunk_ = Chunk();
      chunk_.reserve(kChunkRecords);
      t.changed.notify_all();
    }

  private:
    bool Add(char kind, const WIN32_FIND_DATAW& fd) {
      chunk_.push_back({kind, fd});
      if (chunk_.size() >= kChunkRecords) Flush();
      return !o_.cancel_;
    }
    ReadAhead& o_;
    size_t index_;
    Chunk chunk_;
  };

  void Work() {
    for (size_t i; !cancel_ && (i = next_++) < tasks_.size();) {
      Task& t = tasks_[i];
      try {
        Recorder r(*this, i);
        ListTree(t.ext, fetch_, true, r);
        r.Flush();
      } catch (...) {
        // Out of memory: the task ends where it got to, like a folder that cannot be listed.
        TraceCaught(L"folder walk", t.ext);
      }
      std::lock_guard<std::mutex> hold(t.lock);
      t.finished = true;
      t.changed.notify_all();
    }
  }

  std::vector<Task> tasks_;
  const DWORD fetch_;
  std::atomic<bool> cancel_{false};
  std::atomic<size_t> next_{0}, current_{0};
  std::vector<std::thread> threads_;
};

}  // namespace

unsigned TTreeSearchEngine::SuggestedWorkers() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors >= 2 ? 2 : 0;
}

void TTreeSearchEngine::Walk(const std::wstring& folder, bool recursive, const WorkControl& work) {
  if (Busy) return;
  BusyGuard busy(Busy);
  StopRequested = false;
  if (folder.empty()) return;  // would otherwise list the root of the current drive

  const std::function<bool()> stopped = [&] { return StopRequested || work.Stopped(); };
  const std::function<void()> pump = [&] {
    ++pumpCalls_;
    work.Pump();
  };
  const DWORD fetch = FetchFlags(LargeFetch);
  // "\\?\" lifts the MAX_PATH limit of the listing calls; the events still see the path
  // the user knows.
  std::wstring shown = NormalPath(folder);
  if (shown.back() != L'\\') shown += L'\\';
  std::wstring ext = ExtendedPath(shown);
  if (ext.back() != L'\\') ext += L'\\';

  pump();
  if (stopped()) return;
  EventSink sink(*this, shown, stopped, pump, filesReported_);
  if (!recursive || Workers == 0) {
    ListTree(ext, fetch, recursive, sink);
    return;
  }

  // The top level is listed here; its sub-folders go to the workers.
  std::vector<WIN32_FIND_DATAW> entries;
  std::vector<std::wstring> folders;
  {
    WIN32_FIND_DATAW fd;
    win::FindHandle root = OpenListing(ext, fetch, fd);
    if (!root) return;
    do {
      if (IsDotEntry(fd.cFileName)) continue;
      const bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (dir && IsFolderLink(fd)) continue;
      entries.push_back(fd);
      if (dir) folders.push_back(ext + fd.cFileName + L'\\');
    } while (::FindNextFileW(root.get(), &fd));
  }
  ReadAhead ahead(std::move(folders), fetch, Workers);
  const auto waiting = [&] {
    pump();
    return !stopped();
  };
  size_t task = 0;
  for (const WIN32_FIND_DATAW& fd : entries) {
    if (stopped()) return;
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      sink.File(fd);
      continue;
    }
    if (!sink.Enter(fd)) return;
    for (;;) {
      ReadAhead::Chunk chunk = ahead.Take(task, waiting);
      if (chunk.empty()) break;
      for (const ReadAhead::Record& r : chunk) {
        if (stopped()) return;
        const bool go = r.kind == 'F' ? sink.File(r.fd) : r.kind == 'E' ? sink.Enter(r.fd) : sink.Leave(r.fd);
        if (!go) return;
      }
    }
    if (stopped()) return;
    ++task;
    sink.Leave(fd);
  }
}

}  // namespace vtl

#include "cleanup/duplicates.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "cleanup/walker.h"
#include "frame/fsutil.h"
#include "frame/trace.h"
#include "frame/win/handles.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vtl {

namespace {

// By content: the head and the tail of a file are read first, because files of one size
// that differ at all mostly differ there already; only files that agree there are read in
// full, in large sequential pieces.
constexpr std::size_t kEdgeBlock = 4096;
constexpr std::size_t kChunk = 1 << 20;
// Files up to this size are read whole at the first look: opening a file costs more than
// reading this much of it, so a second opening would cost more than the edge test saves.
constexpr std::size_t kWholeAtFirstLook = 128 * 1024;
// Pending window messages are processed at most this often (milliseconds): asking the
// message queue once per small file would cost more than reading the file.
constexpr ULONGLONG kPumpEveryMs = 15;

// Pumps the window when enough time has passed since the last time.
class Pacer {
public:
  explicit Pacer(const WorkControl& work) : work_(work), last_(::GetTickCount64()) {}
  // True when work was stopped.
  bool Tick() {
    const ULONGLONG now = ::GetTickCount64();
    if (now - last_ >= kPumpEveryMs) {
      work_.Pump();
      last_ = ::GetTickCount64();
    }
    return work_.Stopped();
  }
  bool Stopped() const { return work_.Stopped(); }

private:
  const WorkControl& work_;
  ULONGLONG last_;
};

wchar_t UpperAtoZ(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// The code that orders the group list: the first character, a to z upper-cased. Codes
// are whole UTF-16 units, so a name starting with any character has its own place.
unsigned FirstCode(const std::wstring& name) {
  return name.empty() ? 0u : static_cast<unsigned>(UpperAtoZ(name[0]));
}

bool ExistsAsFile(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(ExtendedPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A plain record of one file: the group fields stay zero.
TFile PlainCopy(const TFile& f) {
  TFile out;
  out.Path = f.Path;
  out.Name = f.Name;
  out.Size = f.Size;
  out.LastWriteTime = f.LastWriteTime;
  out.Safety = f.Safety;
  return out;
}

HANDLE OpenForReading(const TFile& f) {
  // Others may go on using the file; it is only read.
  return ::CreateFileW(ExtendedPath(f.Path + f.Name).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads exactly n bytes at the current position.
bool ReadExactly(HANDLE h, char* buf, std::size_t n) {
  while (n > 0) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!::ReadFile(h, buf, want, &got, nullptr) || got == 0) return false;
    buf += got;
    n -= got;
  }
  return true;
}

bool SeekTo(HANDLE h, std::uint64_t pos) {
  LARGE_INTEGER li;
  li.QuadPart = static_cast<LONGLONG>(pos);
  return ::SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != 0;
}

struct Hash128 {
  std::uint64_t lo = 0, hi = 0;
  bool operator==(const Hash128&) const = default;
  bool operator<(const Hash128& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
};

Hash128 ToHash(XXH128_hash_t h) { return {h.low64, h.high64}; }

// What the first look at a candidate tells: which file it is on its volume (hard links of
// one file share it), and the hash of its edges (its whole content when it is small).
struct FirstLook {
  bool ok = false;
  std::uint64_t volume = 0, index = 0;
  Hash128 edges;
  bool edgesAreAll = false;
  // The hash of the whole file, when the look already read it (see LookAt).
  Hash128 whole;
  bool wholeKnown = false;
  // Whether the path is a link (see CompleteByContent), when the look already asked.
  bool linkKnown = false, linked = false;
};

// Which file an open handle reaches on its volume: hard links of one file give the same
// answer. The file's own number is a look at the open file, but the volume's serial costs
// Wine a call to another process (milliseconds). The walk never enters a folder link or a
// mount point, so every file found below a drive letter lives on that drive's volume: the
// serial is asked once per drive (once per folder for a path without a drive letter). A
// search over 50,000 files asked it some 1,900 times per folder, a tenth of its time.
// Shared by the look threads.
class FileIdentities {
public:
  bool Of(HANDLE h, const std::wstring& folder, std::uint64_t& volume, std::uint64_t& index) {
    const std::wstring place = VolumeKey(folder);
    if (!OwnNumber(h, index)) return Full(h, place, volume, index);
    {
      std::lock_guard<std::mutex> hold(lock_);
      const auto it = serials_.find(place);
      if (it != serials_.end()) {
        volume = it->second;
        return true;
      }
    }
    return Full(h, place, volume, index);
  }

private:
  static bool OwnNumber(HANDLE h, std::uint64_t& index) {
    using QueryFn = LONG(WINAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);
    static const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int kFileInternalInformation = 6;
    IO_STATUS_BLOCK io{};
    LARGE_INTEGER number{};
    if (!query || query(h, &io, &number, sizeof number, kFileInternalInformation) < 0) return false;
    index = static_cast<std::uint64_t>(number.QuadPart);
    return true;
  }
  static std::wstring VolumeKey(const std::wstring& folder) {
    const wchar_t letter = folder.empty() ? 0 : UpperAtoZ(folder[0]);
    if (folder.size() >= 3 && letter >= L'A' && letter <= L'Z' && folder[1] == L':' && folder[2] == L'\\')
      return std::wstring(1, letter) + L':';
    return folder;
  }
  bool Full(HANDLE h, const std::wstring& place, std::uint64_t& volume, std::uint64_t& index) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return false;
    volume = info.dwVolumeSerialNumber;
    index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    std::lock_guard<std::mutex> hold(lock_);
    serials_.emplace(place, info.dwVolumeSerialNumber);
    return true;
  }

  std::mutex lock_;
  std::unordered_map<std::wstring, DWORD> serials_;
};

// The first looks so far, by size and edges. A file whose look matches an earlier one is
// likely to end in a group and so to need the link test; asked on the handle the look has
// open, that is one question more, against three (open, ask, close) for a test later.
// Files that match nothing, the most on most disks, are not asked at all. A key may match
// by chance: that file is merely asked early. (Within one run of a size the earlier file
// is still open, see LookAtRun; this catches the matches across runs.)
class LookKeys {
public:
  bool SeenBefore(std::uint64_t size, const Hash128& edges) {
    const std::uint64_t key = edges.lo ^ (size * 0x9E3779B97F4A7C15ull);
    std::lock_guard<std::mutex> hold(lock_);
    return !keys_.insert(key).second;
  }

private:
  std::mutex lock_;
  std::unordered_set<std::uint64_t> keys_;
};

// What the look threads share.
struct LookShared {
  FileIdentities ids;
  LookKeys keys;
  LinkedPathTest links;
};

struct XxhState {
  XXH3_state_t* s = XXH3_createState();
  ~XxhState() { XXH3_freeState(s); }
  XxhState(const XxhState&) = delete;
  XxhState& operator=(const XxhState&) = delete;
  XxhState() = default;
};

// What a worker of ShareOut asks between the pieces of a big file: true to stop.
using StopCheck = std::function<bool()>;

// The hash of the whole file from the handle's start to its end, buf.size() at a time.
// False when stopped, when the file cannot be read, or when it no longer has the size the
// walk saw.
bool HashOpen(HANDLE h, std::uint64_t size, std::vector<char>& buf, XXH3_state_t* st,
              const StopCheck& stopNow, Hash128& out) {
  if (!SeekTo(h, 0) || XXH3_128bits_reset(st) != XXH_OK) return false;
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
    if (!ReadExactly(h, buf.data(), n)) return false;
    XXH3_128bits_update(st, buf.data(), n);
    left -= n;
    // A big file must not freeze the window nor ignore Stop.
    if (stopNow()) return false;
  }
  DWORD extra = 0;
  char probe;
  if (::ReadFile(h, &probe, 1, &extra, nullptr) && extra != 0) return false;  // grew
  out = ToHash(XXH3_128bits_digest(st));
  return true;
}

// What one look thread keeps from file to file.
struct LookWorker {
  std::vector<char> buf = std::vector<char>(kChunk);
  XxhState state;
};

// The first look at a file the caller has open: which file it is when it has several
// names, and the hash of its edges (of all of it when small). False when it cannot be read
// or no longer has the size the walk saw.
bool LookAtOpen(const TFile& f, HANDLE h, LookWorker& w, LookShared& shared, FirstLook& out) {
  FILE_STANDARD_INFO standard{};
  if (::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    // Changed since the walk: not what the scan saw.
    if (static_cast<std::uint64_t>(standard.EndOfFile.QuadPart) != f.Size) return false;
    // Only a file with more than one name can be a hard link of another candidate.
    std::uint64_t volume = 0, index = 0;
    if (standard.NumberOfLinks > 1 && shared.ids.Of(h, f.Path, volume, index)) {
      out.volume = volume;
      out.index = index;
    }
  }
  std::vector<char>& buf = w.buf;
  if (f.Size <= kWholeAtFirstLook) {
    if (!ReadExactly(h, buf.data(), static_cast<std::size_t>(f.Size))) return false;
    out.edges = ToHash(XXH3_128bits(buf.data(), static_cast<std::size_t>(f.Size)));
    out.edgesAreAll = true;
  } else {
    if (!ReadExactly(h, buf.data(), kEdgeBlock)) return false;
    if (!SeekTo(h, f.Size - kEdgeBlock)) return false;
    if (!ReadExactly(h, buf.data() + kEdgeBlock, kEdgeBlock)) return false;
    out.edges = ToHash(XXH3_128bits(buf.data(), 2 * kEdgeBlock));
  }
  return true;
}

// A file whose edges match another's will likely be in a group: it is asked whether it is
// a link while it is open, and a big one is read whole now, which spares opening it a
// second time.
void AskWhileOpen(const TFile& f, HANDLE h, LookWorker& w, LookShared& shared, const StopCheck& stopNow,
                  FirstLook& look) {
  look.linkKnown = true;
  look.linked = shared.links(f.Path + f.Name, h);
  if (!look.edgesAreAll && !look.linked && !look.wholeKnown && w.state.s)
    look.wholeKnown = HashOpen(h, f.Size, w.buf, w.state.s, stopNow, look.whole);
}

// The hash of the whole file, read once from start to end (see HashOpen).
bool HashWhole(const TFile& f, LookWorker& w, const StopCheck& stopNow, Hash128& out) {
  win::FileHandle h(OpenForReading(f));
  return h && w.state.s && HashOpen(h.get(), f.Size, w.buf, w.state.s, stopNow, out);
}

struct EdgesKey {
  std::size_t operator()(const Hash128& h) const { return static_cast<std::size_t>(h.lo); }
};

// What ShareOut gives a worker with each item: whether to stop (asked between the files of
// an item and between the pieces of a big file), and a step per file done.
struct Turn {
  const StopCheck& stopNow;
  const std::function<void()>& step;
};

// The first looks at the files of one size (positions into files, in the order found).
// The first file of each set of edges stays open until the run is done: when a later file
// matches it, both are asked (see AskWhileOpen) on their open handles, where asking the
// first one after all the looks would cost another open and close. A run that would hold
// more than kHeldAtOnce files open holds only the first ones; the others are asked later
// if they end in a group. After a Stop no further file is opened.
constexpr std::size_t kHeldAtOnce = 512;

void LookAtRun(const std::vector<TFile>& files, const std::size_t* run, std::size_t count,
               std::vector<FirstLook>& looks, LookWorker& w, LookShared& shared, const Turn& turn) {
  struct Earlier {
    std::size_t file;
    win::FileHandle open;  // none once asked, or when not held
  };
  std::vector<Earlier> earlier;
  std::unordered_map<Hash128, std::size_t, EdgesKey> byEdges;  // edges -> position in earlier
  std::size_t held = 0;
  for (std::size_t k = 0; k < count && !turn.stopNow(); ++k) {
    const std::size_t i = run[k];
    const TFile& f = files[i];
    FirstLook& look = looks[i];
    win::FileHandle h(OpenForReading(f));
    if (h && LookAtOpen(f, h.get(), w, shared, look)) {
      look.ok = true;
      const bool seen = shared.keys.SeenBefore(f.Size, look.edges);
      const auto [at, first] = byEdges.try_emplace(look.edges, earlier.size());
      if (!first) {
        Earlier& e = earlier[at->second];
        if (e.open) {
          AskWhileOpen(files[e.file], e.open.get(), w, shared, turn.stopNow, looks[e.file]);
          e.open.reset();
          --held;
        }
      }
      if (seen || !first) AskWhileOpen(f, h.get(), w, shared, turn.stopNow, look);
      if (first) {
        const bool hold = !look.linkKnown && held < kHeldAtOnce;
        earlier.push_back({i, hold ? std::move(h) : win::FileHandle()});
        if (hold) ++held;
      }
    }
    turn.step();
  }
}

// Splits idx (positions into files) into runs that share a key, keeping the order found
// inside each run; runs of one are dropped.
template <class Key, class KeyOf>
std::vector<std::vector<std::size_t>> SplitBy(const std::vector<std::size_t>& idx, KeyOf keyOf) {
  std::map<Key, std::vector<std::size_t>> by;
  for (std::size_t i : idx) by[keyOf(i)].push_back(i);
  std::vector<std::vector<std::size_t>> out;
  for (auto& [k, v] : by)
    if (v.size() >= 2) out.push_back(std::move(v));
  return out;
}

std::unique_ptr<TFile> MakeGroup(const std::vector<TFile>& files, const std::vector<std::size_t>& idx) {
  auto g = std::make_unique<TFile>(PlainCopy(files[idx[0]]));
  g->DuplicateCount = 1;
  g->DuplicateSize = g->Size;
  for (std::size_t k = 1; k < idx.size(); ++k) {
    g->Duplicates.push_back(PlainCopy(files[idx[k]]));
    ++g->DuplicateCount;
    g->DuplicateSize += files[idx[k]].Size;
  }
  return g;
}

// Hands the items 0 to count-1 to up to `threads` threads, this one included, each with a
// worker of its own that makeWorker() gives (with its own buffers). Under Wine every open,
// first read and close is a round trip to its server; while one thread waits for it
// another can read and hash. Only this thread pumps the window and shows progress (base
// plus the files done, as the workers step them); with OnStop::End a Stop ends every
// thread at the next question of its Turn (between files, between the pieces of a big
// file), with GoOn every item is still done. A worker writes the result of a file into a
// slot of its own, so results do not depend on who did the work. True when work was
// stopped.
enum class OnStop { End, GoOn };
template <class MakeWorker>
bool ShareOut(std::size_t count, unsigned threads, Pacer& pacer, ProgressSink* progress,
              long long base, OnStop onStop, MakeWorker makeWorker) {
  bool stopped = onStop == OnStop::End && pacer.Stopped();
  std::atomic<std::size_t> next{0};
  std::atomic<long long> done{0};
  // halt: take no further item; abort: also leave the item at hand (only after a Stop).
  std::atomic<bool> halt{stopped}, abort{stopped};
  const auto run = [&](auto& worker, const auto& goOn, const Turn& turn) {
    for (std::size_t k; goOn() && (k = next.fetch_add(1)) < count;) worker(k, turn);
  };
  const StopCheck helperStop = [&] { return abort.load(); };
  const std::function<void()> helperStep = [&] { done.fetch_add(1); };
  // This thread keeps the window answering inside a big file or a long item too.
  const StopCheck ownStop = [&] {
    if (stopped) return true;
    stopped = pacer.Tick() && onStop == OnStop::End;
    return stopped;
  };
  const std::function<void()> ownStep = [&] {
    const long long now = done.fetch_add(1) + 1;
    if (progress) progress->SetPosition(base + now);
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads && t < count; ++t)
      helpers.emplace_back([&] {
        try {
          auto worker = makeWorker();
          run(worker, [&] { return !halt.load(); }, Turn{helperStop, helperStep});
        } catch (...) {
          // This helper ends (no memory); the others take the remaining items.
          TraceCaught(L"duplicates: helper thread");
        }
      });
  } catch (...) {
    // No thread to be had: this one does everything.
    TraceCaught(L"duplicates: starting a helper thread");
  }
  try {
    auto worker = makeWorker();
    run(worker, [&] { return !ownStop(); }, Turn{ownStop, ownStep});
  } catch (...) {
    abort = true;
    halt = true;
    for (auto& h : helpers) h.join();
    throw;
  }
  if (stopped) abort = true;
  halt = true;
  for (auto& h : helpers) h.join();
  if (progress) progress->SetPosition(base + done.load());
  return stopped || pacer.Stopped();
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring DuplicateNameKey(std::wstring_view name) {
  std::wstring key(name);
  for (auto& c : key) c = UpperAtoZ(c);
  return key;
}

TMatch AllowedDuplicatesMatcher(const std::vector<std::wstring>& patterns) {
  std::vector<std::wstring> kept;
  for (const auto& p : patterns)
    if (p.find_first_not_of(L" \t\r\n") != std::wstring::npos) kept.push_back(p);
  TMatch m;
  m.SetMaskFromList(kept);
  return m;
}

DuplicateFinder::DuplicateFinder(DuplicateMode mode) : mode_(mode) {}

void DuplicateFinder::SetMode(DuplicateMode mode) {
  if ((mode == DuplicateMode::SameContent) != (mode_ == DuplicateMode::SameContent)) Clear();
  mode_ = mode;
}

void DuplicateFinder::SetAllowed(const std::vector<std::wstring>& patterns) {
  allowed_ = AllowedDuplicatesMatcher(patterns);
}

void DuplicateFinder::Clear() {
  opened_.clear();
  latest_.clear();
  candidates_.clear();
}

std::size_t DuplicateFinder::Held() const {
  return mode_ == DuplicateMode::SameContent ? candidates_.size() : opened_.size();
}

void DuplicateFinder::MatchDuplicate(TFile&& file) {
  try {
    if (allowed_.MatchesName(file.Name) && !file.Name.empty()) return;
    if (mode_ == DuplicateMode::SameContent) {
      // An empty file holds nothing to free, and every empty file "equals" every other.
      if (file.Size == 0) return;
      // Moved, not copied: every file of the disk passes here.
      file.LinkTarget.clear();
      file.Duplicates.clear();
      file.DuplicateCount = 0;
      file.DuplicateSize = 0;
      candidates_.push_back(std::move(file));
      return;
    }
    MatchName(std::move(file));
  } catch (...) {
    // One file that cannot be kept (out of memory) is left out; the scan goes on.
    TraceCaught(L"duplicates: keeping a file");
  }
}

void DuplicateFinder::MatchName(TFile&& file) {
  std::wstring key = DuplicateNameKey(file.Name);
  auto it = latest_.find(key);
  // Only the group opened last for a name is asked, as the group list finds it first.
  if (it != latest_.end()) {
    TFile& group = *opened_[it->second];
    if (mode_ == DuplicateMode::NameOnly || group.Size == file.Size) {
      group.Duplicates.push_back(PlainCopy(file));
      ++group.DuplicateCount;
      group.DuplicateSize += file.Size;
      return;
    }
  }
  auto g = std::make_unique<TFile>(PlainCopy(file));
  g->DuplicateCount = 1;
  g->DuplicateSize = g->Size;
  opened_.push_back(std::move(g));
  if (it != latest_.end()) it->second = opened_.size() - 1;
  else latest_.emplace(std::move(key), opened_.size() - 1);
}

std::vector<std::unique_ptr<TFile>> DuplicateFinder::Complete(const WorkControl& work,
                                                              ProgressSink* progress,
                                                              std::wstring* failure) {
  std::vector<std::unique_ptr<TFile>> out;
  try {
    out = mode_ == DuplicateMode::SameContent ? CompleteByContent(work, progress)
                                              : CompleteByName(work, progress);
  } catch (...) {
    // Out of memory while completing: nothing half-made is shown, and the caller can say
    // why the list is empty.
    std::wstring what = TraceCaught(L"duplicates: completing the groups");
    if (failure) *failure = std::move(what);
    out.clear();
  }
  Clear();
  return out;
}

std::vector<std::unique_ptr<TFile>> DuplicateFinder::CompleteByName(const WorkControl& work,
                                                                    ProgressSink* progress) {
  if (progress) {
    progress->SetMax(static_cast<long long>(opened_.size()));
    progress->SetPosition(0);
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < opened_.size(); ++i) {
    if (opened_[i]->DuplicateCount >= 2) kept.push_back(i);
    if (progress) progress->SetPosition(static_cast<long long>(i + 1));
    if ((i + 1) % 64 == 0) work.Pump();
  }
  // Rows of one first character stand together, the group opened last at their top.
  std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
    const unsigned ca = FirstCode(opened_[a]->Name), cb = FirstCode(opened_[b]->Name);
    return ca != cb ? ca < cb : a > b;
  });
  std::vector<std::unique_ptr<TFile>> out;
  out.reserve(kept.size());
  for (std::size_t i : kept) out.push_back(std::move(opened_[i]));
  return out;
}

std::vector<std::unique_ptr<TFile>> DuplicateFinder::CompleteByContent(const WorkControl& work,
                                                                       ProgressSink* progress) {
  const std::vector<TFile>& files = candidates_;
  std::vector<std::size_t> all(files.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  // Only a size shared by two files can hold a duplicate; nothing else is opened.
  auto bySize = SplitBy<std::uint64_t>(all, [&](std::size_t i) { return files[i].Size; });
  // The files are looked at a size at a time (see LookAtRun), each size in the order found,
  // in pieces of at most kHeldAtOnce files; the longest pieces first, so that no thread is
  // left with a long one while the other has nothing to do.
  std::vector<std::size_t> toLook;
  struct Piece {
    std::size_t begin, count;
  };
  std::vector<Piece> pieces;
  for (const auto& run : bySize)
    for (std::size_t at = 0; at < run.size(); at += kHeldAtOnce) {
      const std::size_t n = std::min(kHeldAtOnce, run.size() - at);
      pieces.push_back({toLook.size(), n});
      toLook.insert(toLook.end(), run.begin() + static_cast<std::ptrdiff_t>(at),
                    run.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.count > b.count; });
  if (progress) {
    progress->SetMax(static_cast<long long>(toLook.size()));
    progress->SetPosition(0);
  }
  std::vector<FirstLook> looks(files.size());
  // After Stop nothing more is opened; only what was examined completely can form groups.
  Pacer pacer(work);
  LookShared shared;
  bool stopped = ShareOut(pieces.size(), lookThreads_, pacer, progress, 0, OnStop::End, [&] {
    return [&, w = std::make_unique<LookWorker>()](std::size_t k, const Turn& turn) {
      LookAtRun(files, toLook.data() + pieces[k].begin, pieces[k].count, looks, *w, shared, turn);
    };
  });
  // In the order found from here on.
  std::sort(toLook.begin(), toLook.end());

  // Hard links of one file are one file: of each, the path found first stands for it.
  std::vector<std::size_t> distinct;
  {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> seen;
    for (std::size_t i : toLook) {
      if (!looks[i].ok) continue;
      if (looks[i].index != 0 && !seen.emplace(std::make_pair(looks[i].volume, looks[i].index), i).second)
        continue;
      distinct.push_back(i);
    }
  }
  auto byEdges = SplitBy<std::pair<std::uint64_t, Hash128>>(
      distinct, [&](std::size_t i) { return std::make_pair(files[i].Size, looks[i].edges); });

  std::vector<std::vector<std::size_t>> verified;
  std::vector<std::size_t> inRuns, toRead;
  for (auto& run : byEdges) {
    if (looks[run[0]].edgesAreAll) verified.push_back(std::move(run));
    else inRuns.insert(inRuns.end(), run.begin(), run.end());
  }
  std::sort(inRuns.begin(), inRuns.end());
  for (std::size_t i : inRuns)
    if (!looks[i].wholeKnown) toRead.push_back(i);
  if (progress) progress->SetMax(static_cast<long long>(toLook.size() + toRead.size()));

  if (!stopped) {
    stopped = ShareOut(toRead.size(), lookThreads_, pacer, progress, static_cast<long long>(toLook.size()),
                       OnStop::End, [&] {
      return [&, w = std::make_unique<LookWorker>()](std::size_t k, const Turn& turn) {
        FirstLook& look = looks[toRead[k]];
        look.wholeKnown = HashWhole(files[toRead[k]], *w, turn.stopNow, look.whole);
        turn.step();
      };
    });
  }
  std::vector<std::size_t> readable;
  for (std::size_t i : inRuns)
    if (looks[i].wholeKnown) readable.push_back(i);
  auto byWhole = SplitBy<std::pair<std::uint64_t, Hash128>>(
      readable, [&](std::size_t i) { return std::make_pair(files[i].Size, looks[i].whole); });
  for (auto& run : byWhole) verified.push_back(std::move(run));

  // A symbolic link opens as its target, so it matches it byte for byte; but it is no
  // copy, and keeping "one copy" of a group of a file and its link could keep nothing.
  // Only the files of verified groups are asked, those the first look did not ask shared
  // out like the looks; a group verified before a Stop is still checked whole, so it is
  // never shown with a link in it.
  std::vector<std::size_t> toCheck;
  for (const auto& run : verified)
    for (std::size_t i : run)
      if (!looks[i].linkKnown) toCheck.push_back(i);
  std::sort(toCheck.begin(), toCheck.end());
  ShareOut(toCheck.size(), lookThreads_, pacer, nullptr, 0, OnStop::GoOn, [&] {
    return [&](std::size_t k, const Turn& turn) {
      const TFile& f = files[toCheck[k]];
      turn.step();
      try {
        looks[toCheck[k]].linked = shared.links(f.Path + f.Name);
      } catch (...) {
        looks[toCheck[k]].linked = true;  // not known to be a copy (no memory): left out
        TraceCaught(L"duplicates: link check", f.Name);
      }
    };
  });
  for (auto& run : verified) std::erase_if(run, [&](std::size_t i) { return looks[i].linked; });
  std::erase_if(verified, [](const std::vector<std::size_t>& run) { return run.size() < 2; });

  std::vector<std::unique_ptr<TFile>> out;
  out.reserve(verified.size());
  for (auto& run : verified) {
    std::sort(run.begin(), run.end());
    out.push_back(MakeGroup(files, run));
  }
  // The biggest waste first; equal ones in the order their first files were found.
  std::vector<std::size_t> firsts(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) firsts[k] = verified[k][0];
  std::vector<std::size_t> order(out.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const std::uint64_t wa = out[a]->DuplicateSize - out[a]->Size, wb = out[b]->DuplicateSize - out[b]->Size;
    return wa != wb ? wa > wb : firsts[a] < firsts[b];
  });
  std::vector<std::unique_ptr<TFile>> sorted;
  sorted.reserve(out.size());
  for (std::size_t k : order) sorted.push_back(std::move(out[k]));
  return sorted;
}

std::vector<TFile> GroupFiles(const TFile& group) {
  std::vector<TFile> rows;
  try {
    if (ExistsAsFile(group.Path + group.Name)) rows.push_back(PlainCopy(group));
    for (const auto& m : group.Duplicates)
      if (ExistsAsFile(m.Path + m.Name)) rows.push_back(PlainCopy(m));
  } catch (...) {
    // Rows made so far are shown.
    TraceCaught(L"duplicates: group rows", group.Name);
  }
  return rows;
}

bool RemovesEveryCopy(const TFile& group, const std::vector<std::wstring>& checkedPaths) {
  const auto rows = GroupFiles(group);
  if (rows.empty()) return false;
  for (const auto& r : rows) {
    const std::wstring full = r.Path + r.Name;
    const bool checked = std::any_of(checkedPaths.begin(), checkedPaths.end(),
                                     [&](const std::wstring& c) { return SamePath(c, full); });
    if (!checked) return false;
  }
  return true;
}

}  // namespace vtl

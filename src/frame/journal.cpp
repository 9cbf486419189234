/*
 * Records each change the suite makes to the system as a table row written before the change and
 * confirmed after it, by reading the affected items from the system at each step. PrepareMany
 * reads the items' states and appends Pending rows tagged with the owning process. FinishMany
 * reads the items again; it deletes rows whose items did not move and turns the rest into Done
 * rows with their new states. Settle resolves Pending, Undoing and Redoing rows left by processes
 * that are gone, by comparing the system with the saved states. Walk drives Undo and Redo through
 * an Undoing or Redoing state, and UndoSession checks a whole session for conflicts before undoing
 * it newest first. Prune drops old settled rows by date and then by total size.
 */
#include "frame/journal.h"

#include <algorithm>
#include <map>

#include "frame/door_registry.h"
#include "frame/dpapi.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl::journal {

namespace {

// Each array's position equals the enum value, because ToName and FromName index by position, so
// the order must match the enum declaration in the header.
constexpr std::wstring_view kPartNames[] = {
    L"RegistryCleaner", L"ScheduledRegistryCleaner", L"StartupManager", L"UninstallList",
    L"Tweaks",          L"ShutdownManager",          L"SecureDelete",   L"ScheduledSecureDelete",
};
constexpr std::wstring_view kKindNames[] = {L"Removed", L"Added", L"Changed", L"Created", L"SecureDeleted"};
constexpr std::wstring_view kStateNames[] = {L"Pending", L"Done", L"Undoing", L"Undone", L"Redoing", L"Redone"};

// Linear search with an exact, case-sensitive match; an unknown name gives nothing, which Entry
// keeps as an empty optional.
template <typename E, size_t N>
std::optional<E> FromName(const std::wstring_view (&names)[N], std::wstring_view name) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}
template <typename E, size_t N>
std::wstring_view ToName(const std::wstring_view (&names)[N], E e) {
  // A value outside the table gives an empty name, so a record would then store an empty text.
  const size_t i = static_cast<size_t>(e);
  return i < N ? names[i] : std::wstring_view();
}

// Creation time as 100-nanosecond FILETIME ticks packed into 64 bits; 0 when the times cannot be
// read.
unsigned long long ProcessStart(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The process that writes a record, so that another never settles a record whose change
// is still under way: its id and the moment it started (ids are used again).
const std::wstring& Owner() {
  // Built once per process, as "pid:start", for example "4812:" followed by the start ticks.
  static const std::wstring owner =
      std::to_wstring(::GetCurrentProcessId()) + L":" + std::to_wstring(ProcessStart(::GetCurrentProcess()));
  return owner;
}

// False means the record's writer is gone: unparsable text, a process that cannot be opened, one
// that has exited, or a reused pid whose start time differs.
bool OwnerAlive(const std::wstring& owner) {
  const size_t colon = owner.find(L':');
  long long pid = 0, start = 0;
  if (colon == std::wstring::npos || !TryParseInt64(owner.substr(0, colon), pid) ||
      !TryParseInt64(owner.substr(colon + 1), start))
    return false;
  win::KernelHandle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!h) return false;
  // A zero timeout only polls: a signaled handle means the process has exited even though it can
  // still be opened.
  if (::WaitForSingleObject(h.get(), 0) == WAIT_OBJECT_0) return false;
  return ProcessStart(h.get()) == static_cast<unsigned long long>(start);
}

// Local time as text; Prune compares these texts as strings, so the format must sort in time
// order.
std::wstring Now() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return DateTimeToText(t);
}

// The binary form from Encode is stored as Base64 because the column holds text.
std::wstring EncodeText(const std::vector<Item>& items) { return Base64Encode(Encode(items)); }

// Unknown part, kind or state names become empty optionals; dataSize counts Base64 characters, and
// a failure in either Base64 or Decode marks the entry damaged with no items.
Entry FromRecord(const Record& r) {
  Entry e;
  e.id = r.RowId;
  e.date = r.Get(L"Date");
  e.part = PartFromName(r.Get(L"Part"));
  e.session = r.Get(L"Session");
  e.line = r.Get(L"Line");
  e.kind = ChangeKindFromName(r.Get(L"Kind"));
  e.state = StateFromName(r.Get(L"State"));
  e.recycled = r.Get(L"Recycled");
  const std::wstring& data = r.Get(L"Data");
  e.dataSize = data.size();
  std::optional<std::string> bytes = Base64Decode(data);
  std::optional<std::vector<Item>> items = bytes ? Decode(*bytes) : std::nullopt;
  if (items) e.items = std::move(*items);
  else e.damaged = true;
  return e;
}

// now must hold at least as many states as items, in the same order; with no items the answer is
// true.
bool AllEqual(const std::vector<ItemState>& now, const std::vector<Item>& items, bool before) {
  for (size_t i = 0; i < items.size(); ++i)
    if (!(now[i] == (before ? items[i].before : items[i].after))) return false;
  return true;
}

// Who an item is, for following one item through the records of a session.
std::wstring Identity(const Item& i) {
  // Key, name and path are lowercased so that case variants of one item meet in UndoSession's map;
  // the custom kind name stays case-sensitive.
  return std::to_wstring(static_cast<int>(i.type)) + L"|" + RegRootName(i.root) + L"|" + ToLower(i.key) + L"|" +
         std::to_wstring(i.view) + L"|" + ToLower(i.name) + L"|" + ToLower(i.path) + L"|" + i.custom;
}

}  // namespace

door::Outcome RemoveForUndo(const door::RegItem& item, const Context& ctx) {
  // Removals go through the door as History removals, with backups kept in the store's registry
  // backup book.
  door::RegBackupBook book(ctx.store.RegistryBackups());
  door::RegOptions options{door::RegSource::History, &book, ctx.regBackupFolder, {}};
  return door::RemoveRegistryItem(item, options);
}

std::wstring_view PartName(Part part) { return ToName(kPartNames, part); }
std::optional<Part> PartFromName(std::wstring_view name) { return FromName<Part>(kPartNames, name); }
std::wstring_view ChangeKindName(ChangeKind kind) { return ToName(kKindNames, kind); }
std::optional<ChangeKind> ChangeKindFromName(std::wstring_view name) { return FromName<ChangeKind>(kKindNames, name); }
std::wstring_view StateName(State state) { return ToName(kStateNames, state); }
std::optional<State> StateFromName(std::wstring_view name) { return FromName<State>(kStateNames, name); }

const std::wstring& ProgramSession() {
  // Created on first use and kept for the life of the process.
  static const std::wstring session = NewSession(L"vtl");
  return session;
}

// Prefix, local time to the millisecond, process id and an atomically incremented counter, so two
// calls in the same millisecond still differ.
std::wstring NewSession(std::wstring_view prefix) {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  static LONG counter = 0;
  const LONG n = ::InterlockedIncrement(&counter);
  wchar_t buf[96];
  swprintf(buf, std::size(buf), L"-%04u%02u%02u-%02u%02u%02u%03u-%lu-%ld", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond, t.wMilliseconds, ::GetCurrentProcessId(), n);
  return std::wstring(prefix) + buf;
}

// table_ refers to the store's Journal table, so the store must outlive the journal; the backup
// folder starts empty.
ChangeJournal::ChangeJournal(TableStore& store, std::wstring session)
    : table_(store.Journal()), ctx_{store, {}}, session_(std::move(session)) {}

bool ChangeJournal::Usable() const { return table_.IsUsable(); }

// All or nothing: one unreadable item gives nothing; otherwise the result at index i belongs to
// items[i].
std::optional<std::vector<ItemState>> ChangeJournal::Current(const std::vector<Item>& items) {
  std::vector<ItemState> now;
  for (const Item& i : items) {
    std::optional<ItemState> s = Capture(i, ctx_);
    if (!s) return std::nullopt;
    now.push_back(std::move(*s));
  }
  return now;
}

std::optional<Pending> ChangeJournal::Prepare(Change change) {
  std::vector<Change> one;
  one.push_back(std::move(change));
  std::optional<std::vector<Pending>> p = PrepareMany(std::move(one));
  if (!p || p->empty()) return std::nullopt;
  return std::move(p->front());
}

// Without a usable table nothing is recorded, and the caller must then not make the change.
std::optional<std::vector<Pending>> ChangeJournal::PrepareMany(std::vector<Change> changes) {
  if (!Usable()) return std::nullopt;
  // What a process that died left pending is decided before this change is made: once
  // this change has removed the same item, the old record would pass for a change of its
  // own.
  if (!settled_) Settle();
  std::vector<Pending> out;
  try {
    for (Change& c : changes) {
      // Only when the caller did not supply before-states are they read here; after-states with
      // afterKnown are kept as given.
      if (!c.beforeGiven) {
        std::optional<std::vector<ItemState>> now = Current(c.items);
        if (!now) return std::nullopt;  // what cannot be read cannot be put back
        for (size_t i = 0; i < c.items.size(); ++i) c.items[i].before = std::move((*now)[i]);
      }
      out.push_back({0, std::move(c)});
    }
    // One date for the whole batch, so its rows sort together.
    const std::wstring date = Now();
    // The lambda's false reports a failed Append; the ids filled in so far are discarded along
    // with out.
    const bool written = table_.InOneChange([&] {
      for (Pending& p : out) {
        Record r;
        r.Set(L"Date", date)
            .Set(L"Part", std::wstring(PartName(p.change.part)))
            .Set(L"Session", session_)
            .Set(L"Line", p.change.line)
            .Set(L"Kind", std::wstring(ChangeKindName(p.change.kind)))
            .Set(L"State", std::wstring(StateName(State::Pending)))
            .Set(L"Owner", Owner())
            .Set(L"Recycled", p.change.recycled)
            .Set(L"Data", EncodeText(p.change.items));
        const std::optional<long long> id = table_.Append(r);
        if (!id) return false;
        p.id = *id;
      }
      return true;
    });
    if (!written) return std::nullopt;
  } catch (...) {
    TraceCaught(L"journal: prepare");
    return std::nullopt;
  }
  return out;
}

bool ChangeJournal::Finish(Pending& pending) {
  std::vector<Pending> one;
  // Moved into a one-element vector and back, so the caller's Pending receives the after-states
  // FinishMany wrote.
  one.push_back(std::move(pending));
  const bool ok = FinishMany(one);
  pending = std::move(one.front());
  return ok;
}

// The reading pass touches no row, so an unreadable item leaves every record of the list pending.
bool ChangeJournal::FinishMany(std::vector<Pending>& pending) {
  if (pending.empty()) return true;
  try {
    std::vector<long long> unchanged;
    std::vector<std::pair<long long, std::vector<Item>>> done;
    for (Pending& p : pending) {
      std::optional<std::vector<ItemState>> now = Current(p.change.items);
      if (!now) return false;  // left pending: Settle decides once the process is gone
      // Every item still as before means the change never happened, so the row is deleted rather
      // than kept.
      if (AllEqual(*now, p.change.items, true)) {
        unchanged.push_back(p.id);
        continue;
      }
      for (size_t i = 0; i < now->size(); ++i) {
        p.change.items[i].after = std::move((*now)[i]);
        p.change.items[i].afterKnown = true;
      }
      done.emplace_back(p.id, p.change.items);
    }
    // Deletions and Done edits are written in one table change.
    return table_.InOneChange([&] {
      for (long long id : unchanged)
        if (!table_.Delete(id)) return false;
      return Store(done, State::Done);
    });
  } catch (...) {
    TraceCaught(L"journal: finish");
    return false;
  }
}

// Rewrites only State and Data; stops at the first failed edit and returns false.
bool ChangeJournal::Store(const std::vector<std::pair<long long, std::vector<Item>>>& edits, State state) {
  for (const auto& [id, items] : edits) {
    Record r;
    r.RowId = id;
    r.Set(L"State", std::wstring(StateName(state))).Set(L"Data", EncodeText(items));
    if (!table_.Edit(r)) return false;
  }
  return true;
}

bool ChangeJournal::SetState(long long id, State state) {
  Record r;
  r.RowId = id;
  r.Set(L"State", std::wstring(StateName(state)));
  // Taking ownership for a walk makes Settle elsewhere wait while this process is still applying
  // items.
  if (state == State::Undoing || state == State::Redoing) r.Set(L"Owner", Owner());
  return table_.Edit(r);
}

void ChangeJournal::Abandon(const Pending& pending) { AbandonMany({pending}); }

void ChangeJournal::AbandonMany(const std::vector<Pending>& pending) {
  const auto drop = [&] {
    for (const Pending& p : pending) table_.Delete(p.id);
    return true;
  };
  // If the grouped change fails, the rows are deleted again one by one outside it, ignoring
  // failures.
  if (!table_.InOneChange(drop)) drop();
}

void ChangeJournal::Settle() {
  if (!Usable()) return;
  // Set before the work, so PrepareMany does not retry a settle that failed; Entries settles on
  // every call anyway.
  settled_ = true;
  try {
    const std::vector<std::wstring> unsettled = {std::wstring(StateName(State::Pending)),
                                                 std::wstring(StateName(State::Undoing)),
                                                 std::wstring(StateName(State::Redoing))};
    for (const Record& r : table_.ReadWhere(L"State", unsettled)) {
      const std::optional<State> state = StateFromName(r.Get(L"State"));
      // ReadWhere already filters by state; this skips names that do not parse.
      if (!state || InForce(*state) || *state == State::Undone) continue;
      if (OwnerAlive(r.Get(L"Owner"))) continue;  // still at work on it
      Entry e = FromRecord(r);
      // Damaged or unreadable records stay as they are for a later settle.
      if (e.damaged) continue;
      std::optional<std::vector<ItemState>> now = Current(e.items);
      if (!now) continue;
      switch (*state) {
        case State::Pending:
          // For example, a removal whose value is still present is deleted; one whose value is
          // gone becomes Done with the current states as after.
          if (AllEqual(*now, e.items, true)) {
            table_.Delete(e.id);  // the change never happened
          } else {
            for (size_t i = 0; i < now->size(); ++i) {
              e.items[i].after = std::move((*now)[i]);
              e.items[i].afterKnown = true;
            }
            Store({{e.id, e.items}}, State::Done);
          }
          break;
        case State::Undoing:
          // Items back at before mean the undo finished; anything else counts as still in force.
          SetState(e.id, AllEqual(*now, e.items, true) ? State::Undone : State::Done);
          break;
        case State::Redoing:
          // Items at after mean the redo finished; otherwise the record stays undone.
          SetState(e.id, AllEqual(*now, e.items, false) ? State::Redone : State::Undone);
          break;
        default:
          break;
      }
    }
  } catch (...) {
    TraceCaught(L"journal: settle");
  }
}

std::vector<Entry> ChangeJournal::Entries() {
  Settle();
  std::vector<Entry> out;
  // Rows come in the table's read order, which the header gives as oldest first.
  for (const Record& r : table_.ReadAll()) out.push_back(FromRecord(r));
  return out;
}

std::optional<Entry> ChangeJournal::Find(long long id) {
  // Reads and settles the whole table for one id, so the cost grows with the journal.
  for (Entry& e : Entries())
    if (e.id == id) return std::move(e);
  return std::nullopt;
}

// Undo and Redo are one walk: every item from where the change left it (`From`) to where
// it should go (`To`). An item already there is left alone; one that is neither is a
// conflict.
UndoOutcome ChangeJournal::Walk(long long id, bool undo, bool overwrite) {
  // The default result is NotFound, which a missing id returns as is.
  UndoOutcome out;
  std::optional<Entry> e = Find(id);
  if (!e) return out;
  if (e->damaged) return {UndoResult::Damaged};
  // Undo needs Done or Redone, Redo needs Undone; an unknown state is NotApplicable.
  if (!e->state || !(undo ? InForce(*e->state) : *e->state == State::Undone)) return {UndoResult::NotApplicable};
  const auto from = [undo](const Item& i) -> const ItemState& { return undo ? i.after : i.before; };
  const auto to = [undo](const Item& i) -> const ItemState& { return undo ? i.before : i.after; };
  std::optional<std::vector<ItemState>> now = Current(e->items);
  if (!now) return {UndoResult::Damaged};
  std::vector<size_t> todo;
  for (size_t i = 0; i < e->items.size(); ++i) {
    const Item& item = e->items[i];
    if (!undo && !item.afterKnown) return {UndoResult::Damaged};  // nothing known to make again
    // An item already at its target is skipped; one at `from` is applied quietly; any other state
    // is a conflict but still queued, so overwrite applies it.
    if ((*now)[i] == to(item)) continue;
    if (!item.afterKnown || !((*now)[i] == from(item))) out.conflicts.push_back(item.Text());
    todo.push_back(i);
  }
  if (!out.conflicts.empty() && !overwrite) {
    out.result = UndoResult::Conflict;
    return out;
  }
  // The state is written before the system is touched, so a crash mid-walk leaves Undoing or
  // Redoing for Settle.
  if (!SetState(id, undo ? State::Undoing : State::Redoing)) return {UndoResult::NotRecorded};
  for (size_t i : todo) {
    const door::Outcome o = Apply(e->items[i], to(e->items[i]), ctx_);
    if (!o) out.failures.push_back(e->items[i].Text() + L": " + door::Describe(o));
  }
  now = Current(e->items);
  // Success is judged by reading the items again, not by the Apply outcomes; a failed undo returns
  // to Done and a failed redo to Undone.
  const bool reached = now && AllEqual(*now, e->items, undo);
  SetState(id, reached ? (undo ? State::Undone : State::Redone) : (undo ? State::Done : State::Undone));
  out.result = reached ? UndoResult::Done : UndoResult::Failed;
  return out;
}

UndoOutcome ChangeJournal::Undo(long long id, bool overwrite) { return Walk(id, true, overwrite); }
UndoOutcome ChangeJournal::Redo(long long id, bool overwrite) { return Walk(id, false, overwrite); }

SessionUndo ChangeJournal::UndoSession(const std::wstring& session, bool overwrite) {
  SessionUndo out;
  std::vector<Entry> records;
  for (Entry& e : Entries())
    if (e.session == session && e.state && InForce(*e.state)) records.push_back(std::move(e));
  if (records.empty()) return out;
  // Entries are oldest first, so reversing gives newest first.
  std::reverse(records.begin(), records.end());
  // The records are undone newest first, so an older record of the same item meets that
  // item as the newer ones leave it, not as it stands now.
  std::map<std::wstring, ItemState> expected;
  bool conflict = false;
  for (const Entry& e : records) {
    if (e.damaged) continue;
    UndoOutcome check;
    for (const Item& item : e.items) {
      const std::wstring who = Identity(item);
      auto it = expected.find(who);
      if (it == expected.end()) {
        std::optional<ItemState> s = Capture(item, ctx_);
        // An unreadable item is left out of the check; the later Undo reports it as Damaged.
        if (!s) continue;
        it = expected.emplace(who, std::move(*s)).first;
      }
      if (it->second == item.before) continue;
      if (!item.afterKnown || !(it->second == item.after)) check.conflicts.push_back(item.Text());
      it->second = item.before;
    }
    if (!check.conflicts.empty()) {
      conflict = true;
      check.result = UndoResult::Conflict;
      out.records.emplace_back(e.id, std::move(check));
    }
  }
  if (conflict && !overwrite) {
    out.result = UndoResult::Conflict;
    return out;
  }
  // The check's outcomes are replaced by the real ones; each Undo checks the system again.
  out.records.clear();
  out.result = UndoResult::Done;
  for (const Entry& e : records) {
    UndoOutcome o = Undo(e.id, overwrite);
    // One failure marks the session Failed, but the older records are still undone.
    if (o.result != UndoResult::Done) out.result = UndoResult::Failed;
    out.records.emplace_back(e.id, std::move(o));
  }
  return out;
}

bool WithRecord(ChangeJournal* journal, Change change, const std::function<void()>& make, long long* id) {
  if (id) *id = 0;
  // Without a journal, make() runs unrecorded and the call counts as success.
  if (!journal) {
    make();
    return true;
  }
  std::optional<Pending> p = journal->Prepare(std::move(change));
  // Prepare failed: make() is never run.
  if (!p) return false;
  try {
    make();
  } catch (...) {
    // What happened is read from the system below, as after any other end of make().
    journal->Finish(*p);
    throw;
  }
  // A record that could not be confirmed stays pending; Settle looks at the system later.
  if (journal->Finish(*p) && id && p->change.items.size() && p->change.items.front().afterKnown) *id = p->id;
  return true;
}

size_t ChangeJournal::Prune(const Retention& retention, const SYSTEMTIME* now) {
  if (!Usable()) return 0;
  SYSTEMTIME t;
  if (now) t = *now;
  else ::GetLocalTime(&t);
  FILETIME ft;
  ::SystemTimeToFileTime(&t, &ft);
  ULARGE_INTEGER u{};
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // One day in FILETIME ticks: 864,000,000,000; 30 days step back 25,920,000,000,000 ticks.
  const unsigned long long day = 24ull * 60 * 60 * 10000000ull;
  // A negative keepDays counts as 0, and the subtraction stops at zero rather than wrapping.
  const unsigned long long back = static_cast<unsigned long long>(std::max(0, retention.keepDays)) * day;
  u.QuadPart = u.QuadPart > back ? u.QuadPart - back : 0;
  ft.dwLowDateTime = u.LowPart;
  ft.dwHighDateTime = u.HighPart;
  SYSTEMTIME cut;
  ::FileTimeToSystemTime(&ft, &cut);
  const std::wstring cutoff = DateTimeToText(cut);

  const std::vector<Record> all = table_.ReadAll();
  std::vector<long long> drop;
  std::vector<std::pair<long long, size_t>> kept;  // oldest first: may go for the size limit
  long long total = 0;
  for (const Record& r : all) {
    const size_t size = r.Get(L"Data").size();
    // total counts every record, including ones that cannot be dropped, so maxBytes is compared
    // with all saved data.
    total += static_cast<long long>(size);
    const std::optional<State> state = StateFromName(r.Get(L"State"));
    const bool settled = state && (InForce(*state) || *state == State::Undone);
    const std::wstring& recycled = r.Get(L"Recycled");
    const bool stored = !recycled.empty() && ::GetFileAttributesW(recycled.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Unsettled records and ones whose recycled file still exists are never dropped.
    if (!settled || stored) continue;
    if (r.Get(L"Date") < cutoff) {
      drop.push_back(r.RowId);
      total -= static_cast<long long>(size);
    } else {
      kept.emplace_back(r.RowId, size);
    }
  }
  // Oldest first until the total fits: at 70 MB against 64 MB, dropping 4 MB leaves 66 MB, still
  // over the limit, and dropping 3 MB more leaves 63 MB, which stops the loop.
  for (const auto& [id, size] : kept) {
    if (total <= retention.maxBytes) break;
    drop.push_back(id);
    total -= static_cast<long long>(size);
  }
  if (drop.empty()) return 0;
  // All deletions are made in one change; if it fails, none is counted and 0 is returned.
  const bool ok = table_.InOneChange([&] {
    for (long long id : drop)
      if (!table_.Delete(id)) return false;
    return true;
  });
  return ok ? drop.size() : 0;
}

}  // namespace vtl::journal

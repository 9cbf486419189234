#pragma once
// The change journal: one record for every change the suite makes to the system, written
// before the change and confirmed after it, holding everything needed to put the change
// back exactly (and to make it again). Records live in table "Journal" of the data
// database; a record and its saved data are one row, and the records of one batch reach
// the file in one change.
//
//   journal::ChangeJournal journal(store);
//   auto pending = journal.Prepare({Part::StartupManager, ChangeKind::Added, line, {item}});
//   if (!pending) return;                 // not recorded: the change is not made
//   ... make the change ...
//   journal.Finish(*pending);             // done, or dropped when nothing changed
//
// A process killed between Prepare and Finish leaves a pending record; Settle (run before
// the next change is recorded, and by the reading and undoing calls) looks at the system
// and keeps it as done when the change happened, or drops it when it did not. So a record that counts is never without its
// change, and a change is never without its record.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/door.h"
#include "frame/regfile.h"

namespace vtl {
class TableStore;
class Table;
}

namespace vtl::journal {

// Which part of the suite made a change. The names are stored: never rename one.
enum class Part {
  RegistryCleaner,
  ScheduledRegistryCleaner,
  StartupManager,
  UninstallList,
  Tweaks,
  ShutdownManager,
  SecureDelete,
  ScheduledSecureDelete,
};
std::wstring_view PartName(Part part);
std::optional<Part> PartFromName(std::wstring_view name);

// What happened to the item, as the History page names it. Stored by name.
enum class ChangeKind { Removed, Added, Changed, Created, SecureDeleted };
std::wstring_view ChangeKindName(ChangeKind kind);
std::optional<ChangeKind> ChangeKindFromName(std::wstring_view name);

// Where a record stands. Stored by name.
enum class State {
  Pending,  // written before the change; the change may or may not have happened
  Done,     // the change is in force
  Undoing,  // an undo was begun
  Undone,   // put back as it was
  Redoing,  // a redo was begun
  Redone,   // made again after an undo (in force, as Done)
};
std::wstring_view StateName(State state);
std::optional<State> StateFromName(std::wstring_view name);
inline bool InForce(State s) { return s == State::Done || s == State::Redone; }

enum class ItemType : unsigned char {
  RegValue = 1,  // one value: root, key, view, name
  RegKey = 2,    // a key with all its values and sub-keys: root, key, view
  File = 3,      // a file's bytes: path
  Custom = 4,    // a kind a feature registers (RegisterKind): custom names it
};

// How an item stands at one moment.
struct ItemState {
  bool present = false;
  DWORD type = REG_NONE;        // RegValue: the value's type
  std::vector<BYTE> data;       // RegValue: its bytes; File: the file's bytes
  // RegKey: every key of the tree, its path relative to the item's key ("" for the key
  // itself), sorted, with its values sorted by name.
  std::vector<RegFileKey> tree;
  std::vector<std::pair<std::wstring, std::wstring>> fields;  // Custom, in the kind's order

  bool operator==(const ItemState& o) const;
};

struct Item {
  ItemType type = ItemType::RegValue;
  HKEY root = nullptr;
  std::wstring key;     // below the root, without a leading backslash
  REGSAM view = 0;
  std::wstring name;    // RegValue: the value (empty: default); Custom: what the kind needs
  std::wstring path;    // File; Custom: what the kind needs
  std::wstring custom;  // Custom: the kind's name
  ItemState before;
  ItemState after;
  bool afterKnown = false;

  static Item RegValue(HKEY root, std::wstring key, std::wstring name, REGSAM view = 0);
  static Item RegKey(HKEY root, std::wstring key, REGSAM view = 0);
  static Item File(std::wstring path);
  static Item Custom(std::wstring kind, std::wstring path, std::wstring name = {});
  // "HKEY_CURRENT_USER\Software\X : name", the file's path, or the kind's own text.
  std::wstring Text() const;
};

// What reading and putting back may need: the tables, and where a removal made by Undo or
// Redo saves its registry backup (empty: the program's own backup folder).
struct Context {
  TableStore& store;
  std::wstring regBackupFolder;
};

// A kind of item a feature keeps itself (the shutdown job, a file in the recycle store).
struct CustomKind {
  // Nothing when the state cannot be read.
  std::function<std::optional<ItemState>(const Item& item, const Context& ctx)> capture;
  // Brings the item to `target`. Removals and replacements go through the door.
  std::function<door::Outcome(const Item& item, const ItemState& target, const Context& ctx)> apply;
  std::function<std::wstring(const Item& item)> text;  // may be empty
};
// Registering a name twice keeps the latest. Safe from any thread.
void RegisterKind(const std::wstring& name, CustomKind kind);

// Reads an item as it is now. Nothing when a Custom kind is not registered.
std::optional<ItemState> Capture(const Item& item, const Context& ctx);
// Brings the item to `target`: writes or creates what should be there, removes (through
// the door) what should not be.
door::Outcome Apply(const Item& item, const ItemState& target, const Context& ctx);

// The saved data of a record: a small versioned binary form. Decode gives nothing for
// data that is not exactly what Encode makes (damaged, cut short, of a newer version).
std::string Encode(const std::vector<Item>& items);
std::optional<std::vector<Item>> Decode(std::string_view bytes);

// One change as it is asked for. Items carry only their targets: the journal reads their
// state before the change itself (an item with afterKnown keeps the caller's `after`, and
// one whose `before` the caller set with beforeGiven keeps that too).
struct Change {
  Part part = Part::RegistryCleaner;
  ChangeKind kind = ChangeKind::Changed;
  std::wstring line;  // what a person reads: "Removed HKEY_CURRENT_USER\...\Run : App"
  std::vector<Item> items;
  bool beforeGiven = false;
  // A file kept in the recycle store that the record stands for: the record is never
  // pruned while that file is there.
  std::wstring recycled;
};

struct Entry {
  long long id = 0;
  std::wstring date;   // "YYYY-MM-DD hh:mm:ss.zzz", local time
  std::optional<Part> part;       // nothing: a name this program does not know
  std::wstring session;
  std::wstring line;
  std::optional<ChangeKind> kind;
  std::optional<State> state;
  std::wstring recycled;
  bool damaged = false;           // the saved data does not decode: it cannot be undone
  std::vector<Item> items;
  size_t dataSize = 0;            // characters of saved data
};

// A written record awaiting its change.
struct Pending {
  long long id = 0;
  Change change;  // with the states read before
};

// What Undo, Redo and their session forms come to.
enum class UndoResult {
  Done,          // as the record held it (items already so were left alone)
  Conflict,      // changed again since: nothing was touched (ask, then pass overwrite)
  NotFound,      // no such record
  NotApplicable, // Undo of a record not in force, Redo of one not undone, or still pending
  Damaged,       // the saved data cannot be read, or its kind is unknown here
  NotRecorded,   // the record's new state could not be written: nothing was touched
  Failed,        // some of it could not be put back (see `failures`)
};

struct UndoOutcome {
  UndoResult result = UndoResult::NotFound;
  std::vector<std::wstring> conflicts;  // items as Item::Text names them
  std::vector<std::wstring> failures;   // "item: reason"
};

struct SessionUndo {
  UndoResult result = UndoResult::NotFound;    // Conflict: nothing was touched
  std::vector<std::pair<long long, UndoOutcome>> records;  // newest first
};

struct Retention {
  int keepDays = 30;
  long long maxBytes = 64ll * 1024 * 1024;  // of saved data, all records together
};
// The settings file says how long (Settings::HistoryKeepDays) and how much
// (Settings::HistoryMaxBytes).

// The session of this program run: the same text for every call in one process.
const std::wstring& ProgramSession();
// A new session for one run of something (a scheduled function's run).
std::wstring NewSession(std::wstring_view prefix);

class ChangeJournal {
public:
  static constexpr std::wstring_view kTableName = L"Journal";

  explicit ChangeJournal(TableStore& store, std::wstring session = ProgramSession());

  bool Usable() const;
  const std::wstring& Session() const { return session_; }
  // Where removals made by Undo and Redo save their registry backup (tests point it at a
  // folder of their own).
  void SetRegistryBackupFolder(std::wstring folder) { ctx_.regBackupFolder = std::move(folder); }
  const Context& Ctx() const { return ctx_; }

  // Reads the items' states and writes the records as pending, all in one change of the
  // table. Nothing when any could not be read or written: then no record was kept and
  // the change must not be made.
  std::optional<Pending> Prepare(Change change);
  std::optional<std::vector<Pending>> PrepareMany(std::vector<Change> changes);
  // After the change: reads the items again; a record whose items all stand as before is
  // dropped (nothing happened), the others become Done with what they hold now. False
  // when the table refused (the record stays pending, and Settle decides it later).
  bool Finish(Pending& pending);
  bool FinishMany(std::vector<Pending>& pending);
  // The change was not made at all: the record goes.
  void Abandon(const Pending& pending);
  void AbandonMany(const std::vector<Pending>& pending);

  // Settles records left pending, undoing or redoing by a process that is gone. Runs
  // before the first change a journal object records, and before every reading.
  void Settle();
  // Every record, oldest first (settled first).
  std::vector<Entry> Entries();
  std::optional<Entry> Find(long long id);

  UndoOutcome Undo(long long id, bool overwrite = false);
  UndoOutcome Redo(long long id, bool overwrite = false);
  // Undoes every record of the session in force, newest first. When any of them has a
  // conflict and overwrite is false, nothing is touched.
  SessionUndo UndoSession(const std::wstring& session, bool overwrite = false);

  // Drops records older than keepDays and then the oldest until the saved data fits
  // maxBytes; never a record whose recycled file is still in the store, never one still
  // pending. Returns how many went.
  size_t Prune(const Retention& retention, const SYSTEMTIME* now = nullptr);

private:
  UndoOutcome Walk(long long id, bool undo, bool overwrite);
  bool Store(const std::vector<std::pair<long long, std::vector<Item>>>& edits, State state);
  bool SetState(long long id, State state);
  std::optional<std::vector<ItemState>> Current(const std::vector<Item>& items);

  Table& table_;
  Context ctx_;
  std::wstring session_;
  bool settled_ = false;
};

// One change made with its record: Prepare, make(), Finish. Without a journal (null), make()
// alone. False, with make() never run, when the record could not be written. `id` (may be
// null) receives the record's id, 0 when there is none (no journal, or nothing changed).
bool WithRecord(ChangeJournal* journal, Change change, const std::function<void()>& make, long long* id = nullptr);

}  // namespace vtl::journal

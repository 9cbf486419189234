// The change journal: its saved data, the record written before each registry removal,
// Undo and Redo giving back every byte, conflicts, settling what a dead process left, and
// retention. On keys of the test's own under HKCU and a table store in a temp folder.
#include <gtest/gtest.h>

#include <windows.h>

#include "frame/door_registry.h"
#include "frame/dpapi.h"
#include "frame/journal.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;
using journal::ChangeJournal;
using journal::UndoResult;

namespace {

std::string W(std::wstring_view text, bool terminated) {
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  if (terminated) bytes.append(2, '\0');
  return bytes;
}

// A table store and the journal on it, with registry backups kept in the temp folder.
class JournalTest : public ::testing::Test {
protected:
  JournalTest() : journal_(store_, L"session-a") {
    store_.Open({dir_ / L"Data", dir_ / L"Recycled"});
    journal_.SetRegistryBackupFolder(dir_ / L"Registry");
  }
  door::RegOptions Options(ChangeJournal* j) {
    door::RegOptions o{door::RegSource::RegistryCleaner, &book_, dir_ / L"Registry", {}};
    o.journal = j;
    return o;
  }
  door::RegResult Remove(const std::vector<door::RegItem>& items, ChangeJournal& j) {
    return door::RemoveRegistry(items, Options(&j));
  }
  door::RegResult Remove(const std::vector<door::RegItem>& items) { return Remove(items, journal_); }
  std::wstring Dump() const { return RegistryDump(HKEY_CURRENT_USER, key_.path()); }
  // The record of one removal, by the value's name.
  long long IdOf(const std::wstring& name) {
    for (const journal::Entry& e : journal_.Entries())
      if (!e.items.empty() && (e.items[0].type == journal::ItemType::RegKey ? e.items[0].key.ends_with(L"\\" + name)
                                                                            : e.items[0].name == name))
        return e.id;
    return 0;
  }

  TempDir dir_;
  TestRegKey key_;
  TableStore store_;
  door::RegBackupBook book_{store_.RegistryBackups()};
  ChangeJournal journal_;
};

TEST(JournalData, SavedDataReadsBackAndDamageIsRefused) {
  journal::Item value = journal::Item::RegValue(HKEY_CURRENT_USER, L"Software\\X", L"name", KEY_WOW64_32KEY);
  value.before = {true, REG_MULTI_SZ, {'a', 0, 0, 0, 'b'}, {}, {}};
  value.after = {};
  value.afterKnown = true;
  journal::Item key = journal::Item::RegKey(HKEY_LOCAL_MACHINE, L"Software\\Y");
  key.before.present = true;
  key.before.tree = {{L"", {{L"", REG_SZ, {'x', 0}}}}, {L"Sub\\Deeper", {}}};
  journal::Item custom = journal::Item::Custom(L"Kind", L"C:\\a.txt", L"D:\\store\\1");
  custom.before.present = true;
  custom.before.fields = {{L"at", L"original"}};
  const std::string bytes = journal::Encode({value, key, custom});

  std::optional<std::vector<journal::Item>> back = journal::Decode(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 3u);
  EXPECT_EQ(journal::Encode(*back), bytes);
  EXPECT_EQ((*back)[0].root, HKEY_CURRENT_USER);
  EXPECT_EQ((*back)[0].view, static_cast<REGSAM>(KEY_WOW64_32KEY));
  EXPECT_TRUE((*back)[1].before == key.before);

  // Cut short anywhere, one byte too many, another version, an unknown root or kind: no
  // items at all rather than part of them.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(journal::Decode(bytes.substr(0, n))) << n;
  EXPECT_FALSE(journal::Decode(bytes + "x"));
  std::string other = bytes;
  other[2] = 2;
  EXPECT_FALSE(journal::Decode(other));
  journal::Item badRoot = value;
  badRoot.root = reinterpret_cast<HKEY>(0x1234);
  EXPECT_FALSE(journal::Decode(journal::Encode({badRoot})));
  std::string badKind = journal::Encode({value});
  badKind[7] = 9;  // the first item's type, after magic, version and count
  EXPECT_FALSE(journal::Decode(badKind));
}

TEST_F(JournalTest, DamagedSavedDataIsRefusedByUndo) {
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"v", L"C:\\gone.exe");
  ASSERT_TRUE(Remove({door::RegItem::Value(HKEY_CURRENT_USER, key_.path(), L"v")}).outcomes[0].Done());
  const long long id = IdOf(L"v");
  Record r;
  r.RowId = id;
  r.Set(L"Data", Base64Encode("VJ\x01garbage"));
  ASSERT_TRUE(store_.Journal().Edit(r));
  const std::optional<journal::Entry> e = journal_.Find(id);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->damaged);
  EXPECT_EQ(journal_.Undo(id).result, UndoResult::Damaged);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"v"));
}

// Every type of value comes back from the record with its type and exactly its bytes, and
// Redo removes it again.
TEST_F(JournalTest, RemovedValuesOfEveryTypeUndoToTheSameBytesAndRedo) {
  const DWORD d = 0x01020304;
  const unsigned long long q = 0x1122334455667788ull;
  const struct {
    const wchar_t* name;
    DWORD type;
    std::string bytes;
  } values[] = {
      {L"sz", REG_SZ, W(L"C:\\Old\\app.exe", true)},
      {L"sz unterminated", REG_SZ, W(L"C:\\Old\\app.exe", false)},
      {L"expand", REG_EXPAND_SZ, W(L"%TEMP%\\x", true)},
      {L"multi", REG_MULTI_SZ, W(std::wstring_view(L"one\0two\0", 8), true)},
      {L"binary", REG_BINARY, std::string("\0\xff\x10", 3)},
      {L"binary big", REG_BINARY, RandomBytes(300000, 3)},
      {L"dword", REG_DWORD, std::string(reinterpret_cast<const char*>(&d), 4)},
      {L"qword", REG_QWORD, std::string(reinterpret_cast<const char*>(&q), 8)},
      {L"none", REG_NONE, ""},
      {L"none data", REG_NONE, std::string("\0\1\2", 3)},
      {L"", REG_SZ, W(L"the default value", true)},
  };
  for (const auto& v : values) SetExactRegValue(HKEY_CURRENT_USER, key_.path(), v.name, v.type, v.bytes);
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"kept", L"stays");
  const std::wstring before = Dump();

  for (const auto& v : values) {
    SCOPED_TRACE(WideToUtf8(std::wstring(L"value ") + v.name));
    ASSERT_TRUE(Remove({door::RegItem::Value(HKEY_CURRENT_USER, key_.path(), v.name)}).outcomes[0].Done());
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), v.name));
    const long long id = IdOf(v.name);
    ASSERT_NE(id, 0);
    EXPECT_EQ(journal_.Undo(id).result, UndoResult::Done);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(journal_.Find(id)->state, journal::State::Undone);
    EXPECT_EQ(journal_.Redo(id).result, UndoResult::Done);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), v.name));
    EXPECT_EQ(journal_.Undo(id).result, UndoResult::Done);
    EXPECT_EQ(Dump(), before);
  }
}

// A whole key (a class registration) comes back with its sub-keys, the empty ones too.
TEST_F(JournalTest, ARemovedKeyComesBackWithEverythingBelowIt) {
  const std::wstring cls = key_ / L"Class";
  SetRegString(HKEY_CURRENT_USER, cls, L"", L"Some class");
  SetRegString(HKEY_CURRENT_USER, cls + L"\\InProcServer32", L"", L"C:\\gone.dll");
  SetExactRegValue(HKEY_CURRENT_USER, cls + L"\\InProcServer32", L"ThreadingModel", REG_SZ, W(L"Both", false));
  SetExactRegValue(HKEY_CURRENT_USER, cls + L"\\Deep\\Deeper", L"bin", REG_BINARY, RandomBytes(77, 1));
  HKEY empty = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (cls + L"\\Empty").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &empty, nullptr), ERROR_SUCCESS);
  ::RegCloseKey(empty);
  const std::wstring before = Dump();
  ASSERT_TRUE(Remove({door::RegItem::Key(HKEY_CURRENT_USER, cls)}).outcomes[0].Done());
  ASSERT_FALSE(RegKeyExists(HKEY_CURRENT_USER, cls));
  const long long id = IdOf(L"Class");
  ASSERT_NE(id, 0);
  EXPECT_EQ(journal_.Undo(id).result, UndoResult::Done);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, cls + L"\\Empty"));
}

// An item written again since the change is never overwritten silently: Undo answers
// Conflict and leaves it; with overwrite it puts back what the record holds.
TEST_F(JournalTest, UndoAfterAConflictingChangeAsksFirst) {
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"a", L"C:\\gone-a.exe");
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"b", L"C:\\gone-b.exe");
  const std::wstring original = Dump();
  ASSERT_TRUE(Remove({door::RegItem::Value(HKEY_CURRENT_USER, key_.path(), L"a"),
                      door::RegItem::Value(HKEY_CURRENT_USER, key_.path(), L"b")})
                  .overall.Done());
  SetExactRegValue(HKEY_CURRENT_USER, key_.path(), L"a", REG_EXPAND_SZ, W(L"%NEW%", true));
  const std::wstring changed = Dump();
  const long long a = IdOf(L"a");

  journal::UndoOutcome o = journal_.Undo(a);
  EXPECT_EQ(o.result, UndoResult::Conflict);
  ASSERT_EQ(o.conflicts.size(), 1u);
  EXPECT_NE(o.conflicts[0].find(L" : a"), std::wstring::npos);
  EXPECT_EQ(Dump(), changed);

  // The whole session: nothing at all is touched while one of its records has a conflict.
  journal::SessionUndo s = journal_.UndoSession(L"session-a");
  EXPECT_EQ(s.result, UndoResult::Conflict);
  EXPECT_EQ(Dump(), changed);
  s = journal_.UndoSession(L"session-a", true);
  EXPECT_EQ(s.result, UndoResult::Done);
  EXPECT_EQ(Dump(), original);
}

// A value added and then changed within one session is undone newest first, back to no
// value at all, without a conflict between its own two records.
TEST_F(JournalTest, SessionUndoFollowsOneItemThroughItsRecords) {
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"base", L"");
  const std::wstring before = Dump();
  const journal::Item item = journal::Item::RegValue(HKEY_CURRENT_USER, key_.path(), L"v");
  for (const wchar_t* text : {L"first", L"second"}) {
    journal::Change c{journal::Part::StartupManager, journal::ChangeKind::Changed, text, {item}};
    ASSERT_TRUE(journal::WithRecord(&journal_, c, [&] { SetRegString(HKEY_CURRENT_USER, key_.path(), L"v", text); }));
  }
  ChangeJournal other(store_, L"session-b");
  journal::Change c{journal::Part::Tweaks, journal::ChangeKind::Changed, L"other", {journal::Item::RegValue(HKEY_CURRENT_USER, key_.path(), L"w")}};
  ASSERT_TRUE(journal::WithRecord(&other, c, [&] { SetRegString(HKEY_CURRENT_USER, key_.path(), L"w", L"x"); }));

  EXPECT_EQ(journal_.UndoSession(L"session-a").result, UndoResult::Done);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"v"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"w"));  // another session's
  EXPECT_EQ(other.UndoSession(L"session-b").result, UndoResult::Done);
  EXPECT_EQ(Dump(), before);
}

// Write-ahead: without its record nothing is removed, and the caller hears why.
TEST_F(JournalTest, NothingIsRemovedWhoseRecordCannotBeWritten) {
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"v", L"C:\\gone.exe");
  TableStore closed;  // never opened: its journal cannot write
  ChangeJournal unusable(closed);
  const door::RegResult r = Remove({door::RegItem::Value(HKEY_CURRENT_USER, key_.path(), L"v")}, unusable);
  EXPECT_EQ(r.overall.refusal, door::Refusal::NotRecorded);
  EXPECT_EQ(r.outcomes[0].refusal, door::Refusal::NotRecorded);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"v"));
  EXPECT_TRUE(book_.Records().empty());  // no backup of a removal that was not made

  bool made = false;
  EXPECT_FALSE(journal::WithRecord(&unusable, {journal::Part::Tweaks, journal::ChangeKind::Changed, L"x",
                                               {journal::Item::RegValue(HKEY_CURRENT_USER, key_.path(), L"v")}},
                                   [&] { made = true; }));
  EXPECT_FALSE(made);
}

// A record left pending by a process that died is settled by what the registry shows:
// dropped when the change never happened, kept (and undoable) when it did.
TEST_F(JournalTest, PendingRecordsOfADeadProcessAreSettledFromTheRegistry) {
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"made", L"C:\\a.exe");
  SetRegString(HKEY_CURRENT_USER, key_.path(), L"not made", L"C:\\b.exe");
  const std::wstring before = Dump();
  auto pending = [&](const wchar_t* name) {
    journal::Change c{journal::Part::RegistryCleaner, journal::ChangeKind::Removed, name,
                      {journal::Item::RegValue(HKEY_CURRENT_USER, key_.path(), name)}};
    std::optional<journal::Pending> p = journal_.Prepare(c);
    EXPECT_TRUE(p);
    Record r;
    r.RowId = p ? p->id : 0;
    r.Set(L"Owner", L"4:1");  // a process that is not running
    EXPECT_TRUE(store_.Journal().Edit(r));
    return r.RowId;
  };
  const long long made = pending(L"made");
  const long long notMade = pending(L"not made");
  door::RegOptions plain = Options(nullptr);
  ASSERT_TRUE(door::RemoveRegistryItem(door::RegItem::Value(HKEY_CURRENT_USER, key_.path(), L"made"), plain).Done());

  const std::vector<journal::Entry> all = journal_.Entries();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, made);
  EXPECT_EQ(all[0].state, journal::State::Done);
  EXPECT_FALSE(journal_.Find(notMade));
  EXPECT_EQ(journal_.Undo(made).result, UndoResult::Done);
  EXPECT_EQ(Dump(), before);
}

// Old records and, past the size limit, the oldest go; the record of a file still in the
// recycle store stays whatever its age.
TEST_F(JournalTest, PruningKeepsTheRecordsOfFilesStillInTheStore) {
  const std::wstring stored = dir_ / L"store\\20040305070809045";
  WriteFile(stored, "kept file");
  auto add = [&](const wchar_t* date, const std::wstring& recycled, size_t dataChars) {
    Record r;
    r.Set(L"Date", date).Set(L"Part", L"SecureDelete").Set(L"State", L"Done").Set(L"Recycled", recycled);
    r.Set(L"Data", std::wstring(dataChars, L'A'));
    return *store_.Journal().Append(r);
  };
  const long long oldStored = add(L"2004-03-05 07:08:09.045", stored, 10);
  add(L"2004-03-06 00:00:00.000", dir_ / L"store\\gone", 10);
  const long long recentBig = add(L"2026-12-01 00:00:00.000", L"", 5000);
  const long long recentSmall = add(L"2026-12-10 00:00:00.000", L"", 100);
  SYSTEMTIME now = *TextToDateTime(L"2026-12-15 12:00:00.000");

  EXPECT_EQ(journal_.Prune({30, 1 << 20}, &now), 1u);
  EXPECT_EQ(journal_.Prune({30, 1000}, &now), 1u);  // the oldest of the rest goes first
  std::vector<long long> left;
  for (const Record& r : store_.Journal().ReadAll()) left.push_back(r.RowId);
  EXPECT_EQ(left, (std::vector<long long>{oldStored, recentSmall}));
  (void)recentBig;
}

}  // namespace

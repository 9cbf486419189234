// The change journal's record of a secure deletion: the file went into the recycle store,
// and the record names where it is there. Undo brings it back as the restore page does;
// Redo stores it again under the same name.
#include <optional>

#include "cleanup/recovery.h"
#include "frame/door.h"
#include "frame/journal.h"
#include "frame/tables.h"

namespace vtl {

namespace {

constexpr wchar_t kKind[] = L"RecycledFile";

bool Exists(const std::wstring& path) {
  door::Place place;
  return door::Resolve(path, place, true).Done() && ::GetFileAttributesW(place.longPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Where the file is: "original", "store" or "none". The empty name reserved in the store
// before the move does not count while the file is still in its place.
journal::ItemState At(const journal::Item& item) {
  journal::ItemState s;
  s.present = true;
  s.fields = {{L"at", Exists(item.path) ? L"original" : Exists(item.name) ? L"store" : L"none"}};
  return s;
}

std::wstring AtOf(const journal::ItemState& s) { return s.fields.empty() ? std::wstring() : s.fields.front().second; }

TRecoveryFile StoredFile(const journal::Item& item) {
  TRecoveryFile f;
  const size_t slash = item.name.find_last_of(L'\\');
  f.OriginalFileName = item.path;
  f.NewLocation = slash == std::wstring::npos ? std::wstring() : item.name.substr(0, slash + 1);
  f.NewFileName = slash == std::wstring::npos ? item.name : item.name.substr(slash + 1);
  return f;
}

door::Outcome BringBack(const journal::Item& item, Table& table) {
  switch (RestoreFile(StoredFile(item), table)) {
    case RestoreResult::Ok:
    case RestoreResult::RecordKept: return door::Outcome::Ok();  // the file is back either way
    case RestoreResult::TargetExists: return door::Outcome::Refused(door::Refusal::Exists);
    case RestoreResult::FolderMissing:
    case RestoreResult::StoredFileMissing: return door::Outcome::Refused(door::Refusal::Missing);
    case RestoreResult::BadRecord: return door::Outcome::Refused(door::Refusal::NotFullPath);
    case RestoreResult::MoveFailed: break;
  }
  return door::Outcome::System(ERROR_ACCESS_DENIED);
}

// As a secure deletion does it: the record first, then the move, the record taken back
// when the move fails.
door::Outcome StoreAgain(const journal::Item& item, Table& table) {
  const TRecoveryFile f = StoredFile(item);
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  Record r;
  r.SetDateTime(L"Date", now)
      .Set(L"OriginalFileName", f.OriginalFileName)
      .Set(L"NewLocation", f.NewLocation)
      .Set(L"NewFileName", f.NewFileName);
  const std::optional<long long> id = table.Append(r);
  if (!id) return door::Outcome::Refused(door::Refusal::NotRecorded);
  door::MoveOptions how;
  how.store = true;
  const door::Outcome moved = door::Move(item.path, item.name, how);
  if (!moved) table.Delete(*id);
  return moved;
}

}  // namespace

journal::Item RecycledFileItem(const std::wstring& original, const std::wstring& stored) {
  return journal::Item::Custom(kKind, original, stored);
}

void RegisterRecycleJournal() {
  journal::CustomKind kind;
  kind.capture = [](const journal::Item& item, const journal::Context&) -> std::optional<journal::ItemState> {
    return At(item);
  };
  kind.apply = [](const journal::Item& item, const journal::ItemState& target, const journal::Context& ctx) {
    const std::wstring want = AtOf(target), now = AtOf(At(item));
    if (want == now) return door::Outcome::Ok();
    if (want == L"original") return BringBack(item, ctx.store.RecoveryFiles());
    if (want == L"store") return StoreAgain(item, ctx.store.RecoveryFiles());
    return door::Outcome::Refused(door::Refusal::BadName);
  };
  kind.text = [](const journal::Item& item) { return item.path + L" (recycle store: " + item.name + L")"; };
  journal::RegisterKind(kKind, std::move(kind));
}

}  // namespace vtl

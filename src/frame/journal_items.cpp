// The items of the change journal: reading their state, bringing them back to a state, and
// the saved data's binary form.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "frame/door_registry.h"
#include "frame/journal.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl::journal {

// journal.cpp: a removal made by Undo or Redo, through the door with its recorded backup.
door::Outcome RemoveForUndo(const door::RegItem& item, const Context& ctx);

namespace {

// ---------------------------------------------------------------------------------------
// Custom kinds

std::mutex& KindsLock() {
  static std::mutex m;
  return m;
}
// Custom kinds keyed by name; every read and write of this map in this file happens while
// KindsLock is held.
std::map<std::wstring, CustomKind>& Kinds() {
  static std::map<std::wstring, CustomKind> kinds;
  return kinds;
}
// Returns a copy of the kind taken under the lock, so its callbacks later run with the lock
// released and may themselves call RegisterKind without deadlocking.
std::optional<CustomKind> FindKind(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(KindsLock());
  auto it = Kinds().find(name);
  if (it == Kinds().end()) return std::nullopt;
  return it->second;
}

// ---------------------------------------------------------------------------------------
// Registry

bool LessNoCase(const std::wstring& a, const std::wstring& b) { return ToLower(a) < ToLower(b); }

// Sorts each key's values by name and the keys by path, both without regard to case, so two
// captures of the same key line up entry for entry in ItemState::operator==, which walks both
// trees by position.
void Normalise(std::vector<RegFileKey>& tree) {
  for (RegFileKey& k : tree)
    std::sort(k.values.begin(), k.values.end(),
              [](const RegFileValue& a, const RegFileValue& b) { return LessNoCase(a.name, b.name); });
  std::sort(tree.begin(), tree.end(), [](const RegFileKey& a, const RegFileKey& b) { return LessNoCase(a.path, b.path); });
}

// Never gives nullopt: a key that cannot be opened, for any reason, yields the default state, and
// a value ReadRegValue cannot read is marked absent with type REG_NONE and no data.
ItemState CaptureValue(const Item& item) {
  ItemState s;
  win::RegKey key;
  if (::RegOpenKeyExW(item.root, item.key.c_str(), 0, KEY_QUERY_VALUE | item.view, key.put()) != ERROR_SUCCESS)
    return s;
  s.present = ReadRegValue(key.get(), item.name, s.type, s.data);
  if (!s.present) {
    s.type = REG_NONE;
    s.data.clear();
  }
  return s;
}

// Unlike CaptureValue, tells a missing key (default state) from one that exists but cannot be
// opened (nullopt). The handle only probes access and is closed before RegBackup reads the whole
// subtree on its own.
std::optional<ItemState> CaptureKey(const Item& item) {
  ItemState s;
  win::RegKey key;
  const LONG rc = ::RegOpenKeyExW(item.root, item.key.c_str(), 0, KEY_READ | item.view, key.put());
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return s;
  if (rc != ERROR_SUCCESS) return std::nullopt;  // there, but not ours to read
  key.reset();
  RegBackup backup;
  if (!backup.AddKey(item.root, item.key, item.view)) return std::nullopt;
  // Backup paths are full, starting with the root name; cutting the prefix and the backslash after
  // it makes them relative. With prefix R\Software\X, the path R\Software\X\Sub becomes Sub and
  // the key itself becomes the empty path, which ApplyKey maps back to item.key.
  const std::wstring prefix = RegRootName(item.root) + L"\\" + item.key;
  for (const RegFileKey& k : backup.Keys()) {
    // A backup path shorter than the prefix cannot lie under the key, so the capture fails as a
    // whole.
    if (k.path.size() < prefix.size()) return std::nullopt;
    RegFileKey rel = k;
    rel.path = k.path.size() == prefix.size() ? L"" : k.path.substr(prefix.size() + 1);
    s.tree.push_back(std::move(rel));
  }
  Normalise(s.tree);
  s.present = true;
  return s;
}

bool WriteValueData(HKEY key, const std::wstring& name, DWORD type, const std::vector<BYTE>& data) {
  return WriteExactRegValue(key, {name, type, data});
}

// An absent target means the value must go: removal runs through RemoveForUndo with its recorded
// backup, and a Missing refusal counts as success because the value is already gone.
door::Outcome ApplyValue(const Item& item, const ItemState& target, const Context& ctx) {
  if (!target.present) {
    const door::Outcome o = RemoveForUndo(door::RegItem::Value(item.root, item.key, item.name, item.view), ctx);
    return o.refusal == door::Refusal::Missing ? door::Outcome::Ok() : o;
  }
  // For a present target the door must allow the value first; RegCreateKeyExW then opens the key
  // or creates it with any missing parents before the exact type and bytes are written.
  if (const door::Outcome o = door::CheckRegItem(door::RegItem::Value(item.root, item.key, item.name, item.view)); !o)
    return o;
  win::RegKey key;
  LONG rc = ::RegCreateKeyExW(item.root, item.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE | item.view,
                              nullptr, key.put(), nullptr);
  if (rc != ERROR_SUCCESS) return door::Outcome::System(static_cast<DWORD>(rc));
  if (!WriteValueData(key.get(), item.name, target.type, target.data)) return door::Outcome::System(ERROR_WRITE_FAULT);
  return door::Outcome::Ok();
}

// The door check covers the whole key before anything is removed, so a refused key is left
// untouched.
door::Outcome ApplyKey(const Item& item, const ItemState& target, const Context& ctx) {
  const door::RegItem whole = door::RegItem::Key(item.root, item.key, item.view);
  if (const door::Outcome o = door::CheckRegItem(whole); !o) return o;
  // Exactly what the record holds: whatever stands there now goes first, so nothing of
  // the later state is merged in.
  const door::Outcome removed = RemoveForUndo(whole, ctx);
  // Missing only means there was nothing to clear; any other refusal stops before the recorded
  // tree is written.
  if (!removed && removed.refusal != door::Refusal::Missing) return removed;
  if (!target.present) return door::Outcome::Ok();
  // Each recorded key is recreated and filled in Normalise order; the empty relative path stands
  // for item.key itself. A failure returns at once and leaves the keys written so far in place.
  for (const RegFileKey& k : target.tree) {
    const std::wstring path = k.path.empty() ? item.key : item.key + L"\\" + k.path;
    win::RegKey key;
    const LONG rc = ::RegCreateKeyExW(item.root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE | item.view,
                                      nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) return door::Outcome::System(static_cast<DWORD>(rc));
    for (const RegFileValue& v : k.values)
      if (!WriteValueData(key.get(), v.name, v.type, v.data)) return door::Outcome::System(ERROR_WRITE_FAULT);
  }
  return door::Outcome::Ok();
}

// ---------------------------------------------------------------------------------------
// Files

constexpr DWORD kMaxFileBytes = 16u << 20;  // shortcuts and their like, never a user's big file

// Reads the whole file into the state. A file or folder that does not exist yields the default
// state; any other open error, a size above kMaxFileBytes (16 << 20, that is 16,777,216 bytes) or
// a short read yields nullopt, an unknown state.
std::optional<ItemState> CaptureFile(const Item& item) {
  ItemState s;
  door::Place place;
  if (const door::Outcome o = door::Resolve(item.path, place); !o) return std::nullopt;
  // All three share modes let the capture read a file that other programs hold open.
  win::FileHandle h(::CreateFileW(place.longPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    const DWORD e = ::GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return s;
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h.get(), &size) || size.QuadPart > kMaxFileBytes) return std::nullopt;
  s.data.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  // An empty file skips ReadFile and is recorded as present with no data.
  if (!s.data.empty() && (!::ReadFile(h.get(), s.data.data(), static_cast<DWORD>(s.data.size()), &got, nullptr) ||
                          got != s.data.size()))
    return std::nullopt;
  s.present = true;
  return s;
}

// Removal mirrors ApplyValue: a Missing refusal means the file is already gone.
door::Outcome ApplyFile(const Item& item, const ItemState& target) {
  if (!target.present) {
    const door::Outcome o = door::RemoveFile(item.path);
    return o.refusal == door::Refusal::Missing ? door::Outcome::Ok() : o;
  }
  if (const door::Outcome o = door::CheckSwapTarget(item.path); !o) return o;
  // New contents go to a temporary file beside the target first; CREATE_NEW fails rather than
  // reuse a file already standing at that name.
  const std::wstring temp = door::TempBeside(item.path);
  {
    win::FileHandle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return door::Outcome::System(::GetLastError());
    DWORD wrote = 0;
    const bool ok = target.data.empty() ||
                    (::WriteFile(h.get(), target.data.data(), static_cast<DWORD>(target.data.size()), &wrote, nullptr) &&
                     wrote == target.data.size());
    // The error is read before the handle is reset and the temp removed, since those calls may
    // change it; a short write with no error code is reported as ERROR_WRITE_FAULT. The handle is
    // closed first because the temp was opened with no sharing.
    if (!ok || !::FlushFileBuffers(h.get())) {
      const DWORD e = ::GetLastError();
      h.reset();
      door::RemoveOwnFile(temp);
      return door::Outcome::System(e ? e : ERROR_WRITE_FAULT);
    }
  }
  // The inner block has already closed the temp; the check re-reads the file SwapIn names through
  // CaptureFile and lets the swap proceed only when its bytes equal the target data.
  return door::SwapIn(temp, item.path, [&](const std::wstring& t) {
    Item probe = Item::File(t);
    std::optional<ItemState> written = CaptureFile(probe);
    return written && written->data == target.data;
  });
}

// ---------------------------------------------------------------------------------------
// The saved data's form: "VJ", a version byte, then the items. Integers are little-endian
// 32-bit; texts are a count of UTF-16 units and the units; byte runs a count and the bytes.

constexpr char kMagic[2] = {'V', 'J'};
// Decode rejects any other version byte.
constexpr unsigned char kVersion = 1;
// Cap (1,048,576) on every item, key, value and field count read back; byte runs and texts are
// bounded by the input left instead.
constexpr uint32_t kMaxCount = 1u << 20;

class Writer {
public:
  void U8(unsigned char v) { out_.push_back(static_cast<char>(v)); }
  // Lowest byte first: 0x12345678 is written as 78 56 34 12.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  void Bytes(const void* p, size_t n) {
    U32(static_cast<uint32_t>(n));
    out_.append(static_cast<const char*>(p), n);
  }
  // The count is in UTF-16 units, not bytes, and each unit goes low byte first: L"ab" becomes 02
  // 00 00 00 61 00 62 00.
  void Text(const std::wstring& s) {
    U32(static_cast<uint32_t>(s.size()));
    for (wchar_t c : s) {
      out_.push_back(static_cast<char>(c & 0xff));
      out_.push_back(static_cast<char>((c >> 8) & 0xff));
    }
  }
  std::string Take() { return std::move(out_); }

private:
  std::string out_;
};

// Reads over a view of the input, which must outlive the reader. Every read checks the bytes left
// before touching them and returns false without advancing on short input; any false ends the
// decode.
class Reader {
public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool U8(unsigned char& v) {
    if (pos_ + 1 > in_.size()) return false;
    v = static_cast<unsigned char>(in_[pos_++]);
    return true;
  }
  bool U32(uint32_t& v) {
    if (pos_ + 4 > in_.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool Count(uint32_t& n) { return U32(n) && n <= kMaxCount; }
  bool Bytes(std::vector<BYTE>& out) {
    uint32_t n = 0;
    // pos_ never passes the input size, so the subtraction cannot wrap; a length larger than the
    // bytes left fails.
    if (!U32(n) || n > in_.size() - pos_) return false;
    out.assign(in_.begin() + pos_, in_.begin() + pos_ + n);
    pos_ += n;
    return true;
  }
  bool Text(std::wstring& out) {
    uint32_t n = 0;
    // A text of n units needs 2n bytes, so n is checked against half of what is left.
    if (!U32(n) || n > (in_.size() - pos_) / 2) return false;
    out.resize(n);
    for (uint32_t i = 0; i < n; ++i)
      out[i] = static_cast<wchar_t>(static_cast<unsigned char>(in_[pos_ + 2 * i]) |
                                    (static_cast<unsigned char>(in_[pos_ + 2 * i + 1]) << 8));
    pos_ += 2 * static_cast<size_t>(n);
    return true;
  }
  bool AtEnd() const { return pos_ == in_.size(); }

private:
  std::string_view in_;
  size_t pos_ = 0;
};

// Layout of one state: present byte, type, data run, key count with each key's path, value count
// and values (name, type, data), then field count and key/value text pairs. GetState reads the
// same order.
void PutState(Writer& w, const ItemState& s) {
  w.U8(s.present ? 1 : 0);
  w.U32(s.type);
  w.Bytes(s.data.data(), s.data.size());
  w.U32(static_cast<uint32_t>(s.tree.size()));
  for (const RegFileKey& k : s.tree) {
    w.Text(k.path);
    w.U32(static_cast<uint32_t>(k.values.size()));
    for (const RegFileValue& v : k.values) {
      w.Text(v.name);
      w.U32(v.type);
      w.Bytes(v.data.data(), v.data.size());
    }
  }
  w.U32(static_cast<uint32_t>(s.fields.size()));
  for (const auto& [k, v] : s.fields) {
    w.Text(k);
    w.Text(v);
  }
}

// Assigns data but appends keys and fields, so s should come in empty. Only 0 and 1 are accepted
// for present, and key, value and field counts go through Count and its cap.
bool GetState(Reader& r, ItemState& s) {
  unsigned char present = 0;
  uint32_t type = 0, keys = 0, fields = 0;
  if (!r.U8(present) || present > 1 || !r.U32(type) || !r.Bytes(s.data) || !r.Count(keys)) return false;
  s.present = present == 1;
  s.type = type;
  for (uint32_t i = 0; i < keys; ++i) {
    RegFileKey k;
    uint32_t values = 0;
    if (!r.Text(k.path) || !r.Count(values)) return false;
    for (uint32_t j = 0; j < values; ++j) {
      RegFileValue v;
      uint32_t vt = 0;
      if (!r.Text(v.name) || !r.U32(vt) || !r.Bytes(v.data)) return false;
      v.type = vt;
      k.values.push_back(std::move(v));
    }
    s.tree.push_back(std::move(k));
  }
  if (!r.Count(fields)) return false;
  for (uint32_t i = 0; i < fields; ++i) {
    std::wstring k, v;
    if (!r.Text(k) || !r.Text(v)) return false;
    s.fields.emplace_back(std::move(k), std::move(v));
  }
  return true;
}

}  // namespace

// Compares by content: trees are matched position by position, so both sides must be in Normalise
// order; key paths and value names compare without regard to case, while types and bytes must
// match exactly.
bool ItemState::operator==(const ItemState& o) const {
  if (present != o.present) return false;
  if (!present) return true;  // what an absent item held before does not matter
  if (type != o.type || data != o.data || fields != o.fields || tree.size() != o.tree.size()) return false;
  for (size_t i = 0; i < tree.size(); ++i) {
    const RegFileKey &a = tree[i], &b = o.tree[i];
    if (ToLower(a.path) != ToLower(b.path) || a.values.size() != b.values.size()) return false;
    for (size_t j = 0; j < a.values.size(); ++j)
      if (ToLower(a.values[j].name) != ToLower(b.values[j].name) || a.values[j].type != b.values[j].type ||
          a.values[j].data != b.values[j].data)
        return false;
  }
  return true;
}

Item Item::RegValue(HKEY root, std::wstring key, std::wstring name, REGSAM view) {
  Item i;
  i.type = ItemType::RegValue;
  i.root = root;
  // The key is stored as RegSubPath gives it, the same form CaptureKey and Encode then use.
  i.key = RegSubPath(key);
  i.name = std::move(name);
  i.view = view;
  return i;
}

Item Item::RegKey(HKEY root, std::wstring key, REGSAM view) {
  Item i;
  i.type = ItemType::RegKey;
  i.root = root;
  i.key = RegSubPath(key);
  i.view = view;
  return i;
}

Item Item::File(std::wstring path) {
  Item i;
  i.type = ItemType::File;
  i.path = std::move(path);
  return i;
}

// The kind name goes into custom, which FindKind looks up for text, capture and apply; path and
// name mean whatever that kind makes of them.
Item Item::Custom(std::wstring kind, std::wstring path, std::wstring name) {
  Item i;
  i.type = ItemType::Custom;
  i.custom = std::move(kind);
  i.path = std::move(path);
  i.name = std::move(name);
  return i;
}

std::wstring Item::Text() const {
  switch (type) {
    case ItemType::RegValue:
      return door::RegItem::Value(root, key, name, view).Text();
    case ItemType::RegKey:
      return door::RegItem::Key(root, key, view).Text();
    case ItemType::File:
      return path;
    case ItemType::Custom:
      // Falls back to kind, colon, path when the kind is unregistered or has no text callback.
      if (std::optional<CustomKind> k = FindKind(custom); k && k->text) return k->text(*this);
      return custom + L": " + path;
  }
  return {};
}

// Registering a name again replaces the earlier kind.
void RegisterKind(const std::wstring& name, CustomKind kind) {
  std::lock_guard<std::mutex> lock(KindsLock());
  Kinds()[name] = std::move(kind);
}

// Dispatches on type; an unregistered custom kind or one without capture gives nullopt. Only
// std::bad_alloc is caught and turned into nullopt; other exceptions pass on.
std::optional<ItemState> Capture(const Item& item, const Context& ctx) {
  try {
    switch (item.type) {
      case ItemType::RegValue: return CaptureValue(item);
      case ItemType::RegKey: return CaptureKey(item);
      case ItemType::File: return CaptureFile(item);
      case ItemType::Custom:
        if (std::optional<CustomKind> k = FindKind(item.custom); k && k->capture) return k->capture(item, ctx);
        return std::nullopt;
    }
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

// An unregistered custom kind, or one without an apply callback, is refused as BadName.
door::Outcome Apply(const Item& item, const ItemState& target, const Context& ctx) {
  switch (item.type) {
    case ItemType::RegValue: return ApplyValue(item, target, ctx);
    case ItemType::RegKey: return ApplyKey(item, target, ctx);
    case ItemType::File: return ApplyFile(item, target);
    case ItemType::Custom:
      if (std::optional<CustomKind> k = FindKind(item.custom); k && k->apply) return k->apply(item, target, ctx);
      break;
  }
  return door::Outcome::Refused(door::Refusal::BadName);
}

// Writes every field of every item, including those its type does not use, so Decode reads one
// fixed layout; the header V, J, version byte is followed by the item count.
std::string Encode(const std::vector<Item>& items) {
  Writer w;
  w.U8(static_cast<unsigned char>(kMagic[0]));
  w.U8(static_cast<unsigned char>(kMagic[1]));
  w.U8(kVersion);
  w.U32(static_cast<uint32_t>(items.size()));
  for (const Item& i : items) {
    w.U8(static_cast<unsigned char>(i.type));
    // Decode expects this text to be a known root name for registry items and empty for file and
    // custom items.
    w.Text(RegRootName(i.root));
    w.Text(i.key);
    w.U32(static_cast<uint32_t>(i.view));
    w.Text(i.name);
    w.Text(i.path);
    w.Text(i.custom);
    w.U8(i.afterKnown ? 1 : 0);
    PutState(w, i.before);
    PutState(w, i.after);
  }
  return w.Take();
}

// Rejects the whole input on any mismatch: wrong magic or version, a count over the cap, a type
// byte outside 1 to 4, a present or afterKnown byte above 1, a bad root name, a view other than 0,
// KEY_WOW64_64KEY or KEY_WOW64_32KEY, or bytes left after the last item.
std::optional<std::vector<Item>> Decode(std::string_view bytes) {
  Reader r(bytes);
  unsigned char m0 = 0, m1 = 0, version = 0;
  uint32_t count = 0;
  if (!r.U8(m0) || !r.U8(m1) || m0 != kMagic[0] || m1 != kMagic[1] || !r.U8(version) || version != kVersion ||
      !r.Count(count))
    return std::nullopt;
  std::vector<Item> items;
  for (uint32_t n = 0; n < count; ++n) {
    Item i;
    unsigned char type = 0, afterKnown = 0;
    std::wstring rootName;
    uint32_t view = 0;
    if (!r.U8(type) || type < 1 || type > 4 || !r.Text(rootName) || !r.Text(i.key) || !r.U32(view) ||
        !r.Text(i.name) || !r.Text(i.path) || !r.Text(i.custom) || !r.U8(afterKnown) || afterKnown > 1 ||
        !GetState(r, i.before) || !GetState(r, i.after))
      return std::nullopt;
    i.type = static_cast<ItemType>(type);
    i.view = view;
    i.afterKnown = afterKnown == 1;
    if (i.type == ItemType::RegValue || i.type == ItemType::RegKey) {
      i.root = RegRootFromName(rootName);
      if (!i.root) return std::nullopt;
    } else if (!rootName.empty()) {
      return std::nullopt;
    }
    if (view != 0 && view != KEY_WOW64_64KEY && view != KEY_WOW64_32KEY) return std::nullopt;
    items.push_back(std::move(i));
  }
  if (!r.AtEnd()) return std::nullopt;
  return items;
}

}  // namespace vtl::journal

/*
 * Saves registry values and subtrees as text in the registry editor's .reg format, and puts such
 * files back. `RegBackup` gathers sections, one per key path matched without case, through
 * `AddValue` and `AddKey`. `Text` renders those sections, and `WriteTo` saves them as UTF-16
 * through a .tmp file moved into place. Importing reads the file, and `ParseRegBytes` turns it
 * into `RegFileKey` lists. `WriteRegKeys` then compares every value with what is there now and
 * asks before overwriting changed ones. It writes the rest through `NtSetValueKey` and checks each
 * write by reading it back. Backup names come from the local time, with a counter added when a
 * name is already taken.
 */
#include "frame/regfile.h"

#include <shlobj.h>

#include <algorithm>
#include <utility>
#include <cstring>
#include <cwchar>

#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

constexpr size_t kLineWidth = 80;  // where the registry editor wraps hex data
constexpr int kMaxDepth = 512;     // the registry allows far less; a guard against loops

bool HasLineBreak(std::wstring_view s) {
  // The explicit length 3 puts the embedded NUL in the set; a plain literal would end before it.
  return s.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

std::wstring Quoted(std::wstring_view s) {
  std::wstring out = L"\"";
  for (wchar_t c : s) {
    if (c == L'\\' || c == L'"') out += L'\\';
    out += c;
  }
  out += L'"';
  return out;
}

// A REG_SZ can be written as a quoted string only when that gives back the same bytes:
// one terminating NUL, none inside, no line break. Anything else goes out as hex(1).
bool IsPlainString(const std::vector<BYTE>& data) {
  // Fewer than two bytes, or an odd count, cannot be a terminated UTF-16 string. For example, "ab"
  // plus NUL is 6 bytes: n = 3, w[2] is 0, and only "ab" is checked.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  size_t n = data.size() / 2;
  const auto* w = reinterpret_cast<const wchar_t*>(data.data());
  if (w[n - 1] != 0) return false;
  return !HasLineBreak(std::wstring_view(w, n - 1));
}

void AppendHex(std::wstring& out, size_t lineStart, const std::vector<BYTE>& data) {
  wchar_t buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    // The buffer holds two hex digits and the NUL.
    std::swprintf(buf, 4, L"%02x", data[i]);
    out += buf;
    if (i + 1 == data.size()) break;
    out += L',';
    // The check runs after each "xx," is added. Once the line passes 76 characters it breaks with
    // a backslash and a two-space indent.
    if (out.size() - lineStart > kLineWidth - 4) {
      out += L"\\\r\n  ";
      // The start is placed two characters back so the indent counts toward the next line's width.
      lineStart = out.size() - 2;
    }
  }
}

void AppendValue(std::wstring& out, const RegFileValue& v) {
  // The width counts from the value's name, so a long name makes the first hex line wrap sooner.
  size_t lineStart = out.size();
  out += v.name.empty() ? std::wstring(L"@") : Quoted(v.name);
  out += L'=';
  if (v.type == REG_SZ && IsPlainString(v.data)) {
    const auto* w = reinterpret_cast<const wchar_t*>(v.data.data());
    out += Quoted(std::wstring_view(w, v.data.size() / 2 - 1));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    wchar_t buf[16];
    std::swprintf(buf, 16, L"dword:%08x", static_cast<unsigned>(d));
    out += buf;
  } else {
    if (v.type == REG_BINARY) {
      out += L"hex:";
    } else {
      wchar_t buf[24];
      // For example, type 2 gives "hex(2):" and type 7 gives "hex(7):". Every type other than
      // `REG_BINARY` gets its number written out.
      std::swprintf(buf, 24, L"hex(%x):", static_cast<unsigned>(v.type));
      out += buf;
    }
    AppendHex(out, lineStart, v.data);
  }
  out += L"\r\n";
}

bool WriteAll(const std::wstring& path, const std::wstring& text) {
  win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  // The bytes FF FE mark the text as UTF-16LE.
  std::vector<BYTE> bytes(2 + text.size() * 2);
  bytes[0] = 0xFF;
  bytes[1] = 0xFE;
  std::memcpy(bytes.data() + 2, text.data(), text.size() * 2);
  size_t done = 0;
  while (done < bytes.size()) {
    // Writes at most 1 MiB per call. A write of zero bytes counts as failure, so the loop cannot
    // spin forever.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20)), wrote = 0;
    if (!::WriteFile(f.get(), bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  // Flushes so the data is on disk before `WriteTo` moves the temporary file over the target.
  return ::FlushFileBuffers(f.get()) != FALSE;
}

std::wstring TwoDigits(int v) {
  wchar_t buf[8];
  std::swprintf(buf, 8, L"%02d", v);
  return buf;
}

}  // namespace

std::wstring RegSubPath(const std::wstring& keyPath) {
  // Leading backslashes are dropped. A path of nothing but backslashes gives an empty string,
  // meaning the hive root.
  size_t i = keyPath.find_first_not_of(L'\\');
  return i == std::wstring::npos ? std::wstring() : keyPath.substr(i);
}

bool ListRegNames(HKEY key, bool subKeys, std::vector<std::wstring>& names, DWORD longest) {
  names.clear();
  // When the caller passes no length, asks the key for its longest subkey or value name. Two extra
  // characters leave room for the NUL.
  if (longest == 0)
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, subKeys ? &longest : nullptr, nullptr, nullptr,
                       subKeys ? nullptr : &longest, nullptr, nullptr, nullptr);
  std::vector<wchar_t> buf(static_cast<size_t>(longest) + 2);
  for (DWORD i = 0;;) {
    DWORD len = static_cast<DWORD>(buf.size());
    LONG rc = subKeys ? ::RegEnumKeyExW(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr)
                      : ::RegEnumValueW(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
    // The buffer grows to 32768 characters at most once. A second `ERROR_MORE_DATA` falls through
    // and returns false.
    if (rc == ERROR_MORE_DATA && buf.size() < 32768) {  // a longer name came in meanwhile
      buf.resize(32768);
      continue;
    }
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    if (rc != ERROR_SUCCESS) return false;
    names.emplace_back(buf.data(), len);
    ++i;
  }
}

bool ReadRegValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  // On `ERROR_MORE_DATA`, the next size is the larger of the reported need and twice the old size
  // plus 16. After 8 tries it gives up.
  for (int tries = 0; tries < 8; ++tries) {  // the value may grow between the two calls
    data.resize(size);
    DWORD got = size;
    LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      data.resize(got);
      return true;
    }
    if (rc != ERROR_MORE_DATA) return false;
    size = std::max<DWORD>(got, size * 2 + 16);
  }
  return false;
}

RegFileKey& RegBackup::Section(const std::wstring& fullPath) {
  // Sections keep the order they were first asked for, which `Text` writes out unchanged.
  for (auto& k : keys_)
    if (EqualsNoCase(k.path, fullPath)) return k;
  keys_.push_back({fullPath, {}});
  return keys_.back();
}

bool RegBackup::AddValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, REGSAM view) {
  std::wstring rootName = RegRootName(root);
  std::wstring sub = RegSubPath(keyPath);
  // A name with a line break could not be written on one line of the file.
  if (rootName.empty() || HasLineBreak(valueName) || HasLineBreak(sub)) return false;
  win::RegKey key;
  if (::RegOpenKeyExW(root, sub.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) return false;
  RegFileValue v;
  v.name = valueName;
  if (!ReadRegValue(key.get(), valueName, v.type, v.data)) return false;
  // An empty subkey path gives a section for the hive root itself.
  auto& section = Section(sub.empty() ? rootName : rootName + L"\\" + sub);
  // Adding a value that is already there replaces it in place and keeps its position.
  for (auto& existing : section.values)
    if (EqualsNoCase(existing.name, valueName)) {
      existing = std::move(v);
      return true;
    }
  section.values.push_back(std::move(v));
  return true;
}

bool RegBackup::AddKey(HKEY root, const std::wstring& keyPath, REGSAM view) {
  std::wstring rootName = RegRootName(root);
  std::wstring sub = RegSubPath(keyPath);
  if (rootName.empty() || sub.empty()) return false;  // a whole hive is no backup
  // All or nothing: a key whose subtree cannot be read completely is not added at all.
  auto saved = keys_;
  if (!AddKeyTree(root, rootName, sub, view, 0)) {
    keys_ = std::move(saved);
    return false;
  }
  return true;
}

bool RegBackup::AddKeyTree(HKEY root, const std::wstring& rootName, const std::wstring& keyPath, REGSAM view,
                           int depth) {
  if (depth > kMaxDepth || HasLineBreak(keyPath)) return false;
  win::RegKey key;
  if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return false;
  std::vector<std::wstring> names, children;
  // Both the value names and the child names are listed before any value is read. Failing either
  // list fails the whole tree.
  if (!ListRegNames(key.get(), false, names) || !ListRegNames(key.get(), true, children)) return false;
  std::vector<RegFileValue> found;
  for (auto& name : names) {
    RegFileValue v;
    v.name = std::move(name);
    if (HasLineBreak(v.name) || !ReadRegValue(key.get(), v.name, v.type, v.data)) return false;
    found.push_back(std::move(v));
  }
  // A key that is added again has its values replaced outright, not merged.
  Section(rootName + L"\\" + keyPath).values = std::move(found);
  for (const auto& child : children)
    if (!AddKeyTree(root, rootName, keyPath + L"\\" + child, view, depth + 1)) return false;
  return true;
}

std::wstring RegBackup::Text() const {
  std::wstring out = kRegFileHeader;
  out += L"\r\n\r\n";
  for (const auto& k : keys_) {
    out += L"[" + k.path + L"]\r\n";
    for (const auto& v : k.values) AppendValue(out, v);
    out += L"\r\n";
  }
  return out;
}

bool RegBackup::WriteTo(const std::wstring& path) const {
  size_t slash = path.find_last_of(L'\\');
  // A slash at position 2 or earlier would be the drive root, for which no folder is created.
  if (slash != std::wstring::npos && slash > 2)
    ::SHCreateDirectoryExW(nullptr, path.substr(0, slash).c_str(), nullptr);
  std::wstring temp = path + L".tmp";
  // The backups are the program's own files.
  if (!WriteAll(temp, Text()) || !door::MoveOwnFile(temp, path, true)) {
    door::RemoveOwnFile(temp);
    return false;
  }
  return true;
}

namespace {

// NtSetValueKey stores exactly the bytes it is given. RegSetValueExW may add a terminator
// to a string value that has none (it looks at the memory behind the data), so a value put
// back with it could come back longer than it was.
using NtSetValueKeyFn = LONG(NTAPI*)(HANDLE, void*, ULONG, ULONG, const void*, ULONG);

struct CountedName {  // UNICODE_STRING
  USHORT Length;
  USHORT MaximumLength;
  const wchar_t* Buffer;
};

// Looked up once per process. A null result makes every `SetExactValue` fail.
NtSetValueKeyFn NtSetValue() {
  static const NtSetValueKeyFn fn = [] {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<NtSetValueKeyFn>(::GetProcAddress(ntdll, "NtSetValueKey")) : nullptr;
  }();
  return fn;
}

bool SetExactValue(HKEY key, const RegFileValue& v) {
  // 16383 is the registry's limit for a value name. Its byte length, 32766, fits the `USHORT`
  // fields.
  if (v.name.size() > 16383 || v.data.size() > 0x7FFFFFFFu) return false;
  NtSetValueKeyFn set = NtSetValue();
  if (!set) return false;
  // Lengths are in bytes, with no terminator counted.
  const CountedName name{static_cast<USHORT>(v.name.size() * sizeof(wchar_t)),
                         static_cast<USHORT>(v.name.size() * sizeof(wchar_t)), v.name.c_str()};
  // An empty value is passed as length zero with a valid address.
  static const BYTE kNothing = 0;
  // A negative status means the call failed.
  if (set(key, const_cast<CountedName*>(&name), 0, v.type, v.data.empty() ? &kNothing : v.data.data(),
          static_cast<ULONG>(v.data.size())) < 0)
    return false;
  // Read back: only what came back byte for byte counts as put back.
  DWORD type = 0;
  std::vector<BYTE> now;
  return ReadRegValue(key, v.name, type, now) && type == v.type && now == v.data;
}

std::wstring FullName(const RegFileKey& k, const RegFileValue& v) {
  return k.path + L" : " + (v.name.empty() ? std::wstring(L"@") : v.name);
}

HKEY RootOfPath(const std::wstring& path, std::wstring& sub) {
  const size_t slash = path.find(L'\\');
  // A path with no backslash is a hive root alone, with an empty subkey.
  sub = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
  return RegRootFromName(path.substr(0, slash));
}

// A 64-bit program sees "Software\WOW6432Node" under its own name; the file's paths are
// the native ones, as the system's own import reads them.
constexpr REGSAM kNativeView = KEY_WOW64_64KEY;

}  // namespace

bool WriteExactRegValue(HKEY key, const RegFileValue& value) { return SetExactValue(key, value); }

RegImportResult WriteRegKeys(const std::vector<RegFileKey>& keys, const RegImportOptions& options) {
  // What is there now, looked at before anything is written.
  std::vector<std::vector<bool>> skip(keys.size());
  std::vector<std::wstring> changed;
  std::vector<std::pair<size_t, size_t>> changedAt;
  for (size_t i = 0; i < keys.size(); ++i) {
    const RegFileKey& k = keys[i];
    skip[i].assign(k.values.size(), false);
    std::wstring sub;
    HKEY root = RootOfPath(k.path, sub);
    // A key whose root is unknown or cannot be opened keeps all of its values unskipped, so the
    // second pass tries them.
    if (!root) continue;
    win::RegKey key;
    if (::RegOpenKeyExW(root, sub.c_str(), 0, KEY_QUERY_VALUE | kNativeView, key.put()) != ERROR_SUCCESS) continue;
    for (size_t j = 0; j < k.values.size(); ++j) {
      const RegFileValue& v = k.values[j];
      DWORD type = 0;
      std::vector<BYTE> now;
      // A value that cannot be read now is taken as missing and is written back.
      if (!ReadRegValue(key.get(), v.name, type, now)) continue;  // not there: put back
      if (type == v.type && now == v.data) {
        skip[i][j] = true;  // already as saved
        continue;
      }
      changed.push_back(FullName(k, v));
      changedAt.emplace_back(i, j);
    }
  }
  // With no callback, or one returning false, every changed value is kept as it is and listed in
  // `kept`. Values that are missing are still written.
  if (!changed.empty() && !(options.overwriteChanged && options.overwriteChanged(changed))) {
    for (const auto& [i, j] : changedAt) skip[i][j] = true;
    if (options.kept) *options.kept = changed;
  }
  bool allWritten = true;
  for (size_t i = 0; i < keys.size(); ++i) {
    const RegFileKey& k = keys[i];
    std::wstring sub;
    HKEY root = RootOfPath(k.path, sub);
    // `RegCreateKeyExW` also creates missing keys on the way to the target.
    win::RegKey key;
    // The hive root itself is opened as a key of its own: NtSetValueKey needs a real handle.
    if (!root || ::RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE | kNativeView,
                                   nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
      allWritten = false;
      continue;
    }
    for (size_t j = 0; j < k.values.size(); ++j)
      if (!skip[i][j] && !SetExactValue(key.get(), k.values[j])) allWritten = false;
  }
  // Values written before a failure stay written. Any single failure makes the result
  // `WriteFailed`.
  return allWritten ? RegImportResult::Ok : RegImportResult::WriteFailed;
}

bool ReadRegFileBytes(const std::wstring& path, std::vector<BYTE>& bytes) {
  win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  LARGE_INTEGER size{};
  // The 256 MiB cap lets the whole file be read with one `ReadFile` call, whose length is a
  // `DWORD`.
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (256ll << 20)) return false;
  bytes.assign(static_cast<size_t>(size.QuadPart), 0);
  DWORD got = 0;
  // An empty file reads successfully, and parsing then decides what it means.
  return bytes.empty() ||
         (::ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
}

RegImportResult ImportRegFile(const std::wstring& path, int* line, const RegImportOptions& options) {
  std::vector<BYTE> bytes;
  if (!ReadRegFileBytes(path, bytes)) return RegImportResult::CannotRead;
  std::vector<RegFileKey> keys;
  RegImportResult r = ParseRegBytes(bytes, keys, line);
  if (r != RegImportResult::Ok) return r;
  // A parse error returns before anything in the registry is touched, and `line` is as
  // `ParseRegBytes` set it.
  return WriteRegKeys(keys, options);
}

std::wstring RegistryBackupFolder() {
  // The backups go on the drive that holds the program's folder.
  return AppFolder().substr(0, 1) + L":\\Vantrel Backups\\Registry";
}

namespace {

std::wstring BackupName(const SYSTEMTIME& t) {
  // Gives "year-MM-dd HH-mm-ss.reg", with every field after the year padded to two digits.
  return ToWString(t.wYear) + L"-" + TwoDigits(t.wMonth) + L"-" +
         TwoDigits(t.wDay) + L" " + TwoDigits(t.wHour) + L"-" + TwoDigits(t.wMinute) + L"-" +
         TwoDigits(t.wSecond) + L".reg";
}

}  // namespace

std::wstring RegistryBackupPath(const SYSTEMTIME& t) { return RegistryBackupFolder() + L"\\" + BackupName(t); }

std::wstring RegistryBackupPath(const std::wstring& folder) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  std::wstring path = (folder.empty() ? RegistryBackupFolder() : folder) + L"\\" + BackupName(now);
  // Two removals within one second must not overwrite the first one's backup.
  std::wstring stem = path.substr(0, path.size() - 4);
  for (int n = 2; ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
    path = stem + L" (" + ToWString(n) + L").reg";
  return path;
}

std::wstring NewestRegistryBackup(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  win::FindHandle h(::FindFirstFileW((folder + L"\\*.reg").c_str(), &fd));
  if (!h) return {};
  std::wstring best;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::wstring name = fd.cFileName;
    // Only non-folder names that really end in ".reg", in any case, are considered.
    if (name.size() < 5 || !EqualsNoCase(name.substr(name.size() - 4), L".reg")) continue;
    // By the stem: "... 10-00-00 (2)" follows "... 10-00-00", which a comparison of the
    // whole names (" " before ".") would not give.
    if (best.empty() || name.substr(0, name.size() - 4) > best.substr(0, best.size() - 4)) best = name;
  } while (::FindNextFileW(h.get(), &fd));
  // Returns an empty string when no backup is found, and the full path otherwise.
  return best.empty() ? best : folder + L"\\" + best;
}

}  // namespace vtl

// Reading the registry editor's file format: the whole text is parsed before anything is
// written, and without any registry or file access, so this reader is fuzzed natively.
#include <windows.h>

#include <cstring>

#include "frame/regfile.h"
#include "frame/strings.h"

namespace vtl {

namespace {

struct RootEntry {
  HKEY root;
  const wchar_t* name;
};
// The five predefined roots by their full names only: RegRootName matches the handle exactly, and
// RegRootFromName ignores case, so "hkey_current_user" is found but "HKCU" is not.
const RootEntry kRoots[] = {
    {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},   {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"}, {HKEY_USERS, L"HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG"},
};

// --- parsing -------------------------------------------------------------------------

// Reads a quoted string at s[i] (which must be '"'); i ends after the closing quote.
bool ParseQuoted(std::wstring_view s, size_t& i, std::wstring& out) {
  // Only backslash-backslash and backslash-quote are escapes; any other character after a
  // backslash, or a missing closing quote, fails. For example, the text "a\"b" gives a"b, with i
  // just past the last quote.
  if (i >= s.size() || s[i] != L'"') return false;
  out.clear();
  for (++i; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (c == L'"') { ++i; return true; }
    if (c == L'\\') {
      if (++i >= s.size()) return false;
      c = s[i];
      if (c != L'\\' && c != L'"') return false;
    }
    out += c;
  }
  return false;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads comma-separated two-digit hex pairs, with blanks allowed around them, and a list of only
// blanks is valid with no bytes. "01, ab" gives 0x01 0xAB. A single digit, three digits in a row
// or a trailing comma such as "01," fails.
bool ParseHexList(std::wstring_view s, std::vector<BYTE>& out) {
  out.clear();
  size_t i = 0;
  auto skipBlanks = [&] { while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i; };
  skipBlanks();
  if (i == s.size()) return true;  // no data at all
  for (;;) {
    skipBlanks();
    int hi = i < s.size() ? HexDigit(s[i]) : -1;
    int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
    i += 2;
    skipBlanks();
    if (i == s.size()) return true;
    if (s[i] != L',') return false;
    ++i;
  }
}

bool ParseData(std::wstring_view s, RegFileValue& v) {
  if (!s.empty() && s[0] == L'"') {
    size_t i = 0;
    std::wstring text;
    if (!ParseQuoted(s, i, text)) return false;
    // Anything but blanks after the closing quote makes the line damaged.
    if (Trim(s.substr(i)).size() != 0) return false;
    v.type = REG_SZ;
    // The stored string keeps its terminator: "ab" becomes 3 wide characters, 6 bytes, copied from
    // c_str with its null.
    v.data.resize((text.size() + 1) * 2);
    std::memcpy(v.data.data(), text.c_str(), v.data.size());
    return true;
  }
  if (s.starts_with(L"dword:")) {
    std::wstring_view d = s.substr(6);
    while (!d.empty() && (d.back() == L' ' || d.back() == L'\t')) d.remove_suffix(1);
    // At most 8 hex digits, so the value always fits a DWORD without wrapping; "dword:" with no
    // digits fails.
    if (d.empty() || d.size() > 8) return false;
    DWORD value = 0;
    for (wchar_t c : d) {
      int h = HexDigit(c);
      if (h < 0) return false;
      value = value * 16 + static_cast<DWORD>(h);
    }
    v.type = REG_DWORD;
    v.data.resize(4);
    // The 4 bytes are copied in the machine's own byte order.
    std::memcpy(v.data.data(), &value, 4);
    return true;
  }
  if (s.starts_with(L"hex:")) {
    v.type = REG_BINARY;
    return ParseHexList(s.substr(4), v.data);
  }
  if (s.starts_with(L"hex(")) {
    size_t close = s.find(L')');
    // The type between the parentheses needs 1 to 8 hex digits (close is 5 to 12) followed by a
    // colon. "hex(7):00,00" gives type 7 with two bytes; "hex():" and "hex(7)00" fail.
    if (close == std::wstring_view::npos || close == 4 || close > 12 || close + 1 >= s.size() ||
        s[close + 1] != L':')
      return false;
    DWORD type = 0;
    for (size_t i = 4; i < close; ++i) {
      int h = HexDigit(s[i]);
      if (h < 0) return false;
      type = type * 16 + static_cast<DWORD>(h);
    }
    v.type = type;
    return ParseHexList(s.substr(close + 2), v.data);
  }
  return false;
}

}  // namespace

std::wstring RegRootName(HKEY root) {
  for (const auto& r : kRoots)
    if (r.root == root) return r.name;
  return {};
}

HKEY RegRootFromName(std::wstring_view name) {
  for (const auto& r : kRoots)
    if (EqualsNoCase(name, r.name)) return r.root;
  return nullptr;
}

// Lines before the header may be blank, but the first non-blank one must be the header. Every
// fault returns through fail, which clears the keys built so far and reports the current line
// number.
RegImportResult ParseRegText(const std::wstring& text, std::vector<RegFileKey>& keys, int* line) {
  keys.clear();
  int lineNo = 0;
  auto fail = [&](RegImportResult r) {
    if (line) *line = lineNo;
    keys.clear();
    return r;
  };
  size_t pos = 0;
  bool headerSeen = false;
  // Splits on LF and drops one trailing CR, so CRLF and LF text both read; a last line without LF
  // is still returned.
  auto nextLine = [&](std::wstring& out) {
    if (pos >= text.size()) return false;
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    out = text.substr(pos, end - pos);
    if (!out.empty() && out.back() == L'\r') out.pop_back();
    pos = end + 1;
    ++lineNo;
    return true;
  };
  std::wstring l;
  while (nextLine(l)) {
    std::wstring t = Trim(l);
    if (!headerSeen) {
      if (t.empty()) continue;
      if (t != kRegFileHeader) return fail(RegImportResult::NotRegFile);
      headerSeen = true;
      continue;
    }
    // After the header, blank lines and lines starting with a semicolon are skipped.
    if (t.empty() || t[0] == L';') continue;
    if (t[0] == L'[') {
      // Rejects an unclosed bracket, the empty "[]" and deletion sections "[-...]".
      if (t.back() != L']' || t.size() < 3 || t[1] == L'-') return fail(RegImportResult::Damaged);
      std::wstring path = t.substr(1, t.size() - 2);
      std::wstring rootName = path.substr(0, path.find(L'\\'));
      // The part before the first backslash must be one of the five root names;
      // "[HKEY_CURRENT_USER]" alone passes, with the whole text as the root.
      if (!RegRootFromName(rootName)) return fail(RegImportResult::Damaged);
      // A repeated section becomes a second entry and is not merged with the first.
      keys.push_back({path, {}});
      continue;
    }
    // A value before any section has no key to belong to.
    if (keys.empty()) return fail(RegImportResult::Damaged);
    // A value, with its hex data possibly continued over lines that end in a backslash.
    while (!t.empty() && t.back() == L'\\' && t.find(L"=hex") != std::wstring::npos) {
      // Drops the trailing backslash and appends the next trimmed line; the loop goes on while the
      // joined text still ends in one. Text that ends mid-value is Damaged, reported at the last
      // line read.
      t.pop_back();
      std::wstring more;
      if (!nextLine(more)) return fail(RegImportResult::Damaged);
      t += Trim(more);
    }
    RegFileValue v;
    size_t i = 0;
    // @ is the default value, whose name stays empty.
    if (t[0] == L'@') {
      i = 1;
    } else if (!ParseQuoted(t, i, v.name)) {
      return fail(RegImportResult::Damaged);
    }
    while (i < t.size() && t[i] == L' ') ++i;
    if (i >= t.size() || t[i] != L'=') return fail(RegImportResult::Damaged);
    ++i;
    while (i < t.size() && t[i] == L' ') ++i;
    if (!ParseData(std::wstring_view(t).substr(i), v)) return fail(RegImportResult::Damaged);
    keys.back().values.push_back(std::move(v));
  }
  if (!headerSeen) return fail(RegImportResult::NotRegFile);
  return RegImportResult::Ok;
}

// Needs the FF FE mark and an even byte count. Each pair is read low byte first, so FF FE 41 00
// gives the text "A"; no other encoding is tried.
RegImportResult ParseRegBytes(const std::vector<BYTE>& bytes, std::vector<RegFileKey>& keys, int* line) {
  keys.clear();
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE || bytes.size() % 2 != 0)
    return RegImportResult::NotRegFile;
  std::wstring text((bytes.size() - 2) / 2, L'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
  return ParseRegText(text, keys, line);
}

}  // namespace vtl

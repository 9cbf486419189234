#pragma once
// Registry access shared by the configuration pages: a key named by root, path and view,
// and typed reads that tell "missing" from "another type".
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/win/handles.h"

namespace vtl {

struct RegPlace {
  HKEY root = nullptr;
  std::wstring path;
  REGSAM view = 0;  // 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY
};

// Opens without creating unless asked; an empty owner when the key cannot be opened.
win::RegKey OpenKey(const RegPlace& place, REGSAM access, bool create = false);

// A string value (REG_SZ or REG_EXPAND_SZ, not expanded); nothing when it is missing or of
// another type. `wrongType` (optional) tells the two apart.
// `type` (optional) receives the value's type.
std::optional<std::wstring> QueryString(HKEY key, const std::wstring& name, bool* wrongType = nullptr,
                                        DWORD* type = nullptr);
std::optional<DWORD> QueryDword(HKEY key, const std::wstring& name, bool* wrongType = nullptr);
bool ValueExists(HKEY key, const std::wstring& name);
// `type` is REG_SZ or REG_EXPAND_SZ.
bool SetString(HKEY key, const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ);
bool SetDword(HKEY key, const std::wstring& name, DWORD value);
// A setting the program manages itself (a tweak switched off), through the removal door.
bool DeleteValue(HKEY key, const std::wstring& name);

std::vector<std::wstring> ValueNames(HKEY key);
std::vector<std::wstring> SubkeyNames(HKEY key);

// The text with its %variables% expanded from the environment (as it stands when the
// system cannot expand it).
std::wstring ExpandVariables(const std::wstring& text);

// True on 64-bit Windows, where the machine-wide software keys have a 32-bit view.
bool HasWow64Views();

// The system's text for an error code or HRESULT (its number when the system has none).
std::wstring SystemErrorText(DWORD code);

}  // namespace vtl

/*
 * Detects a second start of the same executable through a named shared memory block that holds one
 * window handle. The first process creates the block and publishes its main window there. Later
 * starts open the same block, see ERROR_ALREADY_EXISTS and read the handle to bring that window
 * forward. The first instance clears the handle when it ends.
 */
#include "frame/ui/single_instance.h"

#include <cstdint>
#include <cwchar>

#include "frame/strings.h"

namespace vtl {

std::wstring SingleInstance::NameFor(const std::wstring& exePath) {
  // FNV-1a of the lower-cased path: object names cannot hold backslashes.
  uint64_t h = 1469598103934665603ull;
  // Lower-casing makes paths that differ only in case hash to one name.
  for (wchar_t c : ToLower(exePath)) {
    h ^= static_cast<uint16_t>(c);
    h *= 1099511628211ull;
  }
  wchar_t buf[32];
  // Always 16 hex digits, so names have a fixed length.
  swprintf(buf, 32, L"%016llx", static_cast<unsigned long long>(h));
  return std::wstring(L"Local\\Vantrel2.Instance.") + buf;
}

SingleInstance::SingleInstance(const std::wstring& exePath) {
  const std::wstring name = NameFor(exePath);
  mapping_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HWND),
                                  name.c_str());
  // Read straight after the call. The error is set even when an existing mapping opens
  // successfully.
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (!mapping_) {
    first_ = true;  // without the facility every start runs on its own
    return;
  }
  // A failed view leaves shared_ null, and Publish and FirstWindow then do nothing.
  shared_ = static_cast<HWND*>(::MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(HWND)));
  first_ = !existed;
}

SingleInstance::~SingleInstance() {
  // Only the first instance clears the slot, since later ones never write it.
  if (shared_ && first_) *shared_ = nullptr;
  if (shared_) ::UnmapViewOfFile(shared_);
  if (mapping_) ::CloseHandle(mapping_);
}

void SingleInstance::Publish(HWND mainWindow) {
  if (shared_ && first_) *shared_ = mainWindow;
}

HWND SingleInstance::FirstWindow() const {
  HWND wnd = shared_ ? *shared_ : nullptr;
  // IsWindow drops a handle whose window no longer exists.
  return wnd && ::IsWindow(wnd) ? wnd : nullptr;
}

bool SingleInstance::ActivateFirst() const {
  HWND wnd = FirstWindow();
  if (!wnd) return false;
  if (::IsIconic(wnd)) ::ShowWindow(wnd, SW_RESTORE);
  ::SetForegroundWindow(wnd);
  return true;
}

}  // namespace vtl

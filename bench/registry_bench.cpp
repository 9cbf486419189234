// The registry cleaner's walk over a generated subtree of the current user's hive, without
// a window, exactly as the findings page runs it (simple mode, the window served by time).
//   registry_bench make <subtree>   creates the subtree once: 200,000 keys, 400,000 values,
//                                   a few percent of them paths to missing files on C:
//   registry_bench scan <subtree>   walks it; prints findings, seconds and keys per second
#include <windows.h>

#include <cstdio>
#include <string>

#include "frame/win/handles.h"
#include "privacy/regclean.h"

namespace {

constexpr int kTop = 200, kMiddle = 20, kLeaves = 49;  // 200 * (1 + 20 * (1 + 49)) = 200,200 keys
constexpr int kValuesPerKey = 2;

bool SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
  return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Every key gets two values: mostly words and numbers; one value in thirty names a file on
// C: that is not there.
bool FillKey(HKEY key, unsigned long long& serial) {
  for (int v = 0; v < kValuesPerKey; ++v) {
    const unsigned long long n = serial++;
    const wchar_t* name = v == 0 ? L"Path" : L"Setting";
    bool ok;
    if (n % 30 == 0) {
      ok = SetString(key, name, L"C:\\Program Files\\Gone App " + std::to_wstring(n) + L"\\app.exe /min");
    } else if (n % 3 == 0) {
      const DWORD d = static_cast<DWORD>(n);
      ok = ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), 4) == ERROR_SUCCESS;
    } else {
      ok = SetString(key, name, L"Some setting text number " + std::to_wstring(n));
    }
    if (!ok) return false;
  }
  return true;
}

vtl::win::RegKey Create(HKEY parent, const std::wstring& name) {
  vtl::win::RegKey key;
  ::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
  return key;
}

int Make(const std::wstring& subtree) {
  vtl::win::RegKey root;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, subtree.c_str(), 0, KEY_READ, root.put()) == ERROR_SUCCESS &&
      ::RegQueryValueExW(root.get(), L"complete", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    std::printf("subtree exists\n");
    return 0;
  }
  root = Create(HKEY_CURRENT_USER, subtree);
  if (!root) return 1;
  unsigned long long serial = 0, keys = 0;
  for (int t = 0; t < kTop; ++t) {
    auto top = Create(root.get(), L"Vendor " + std::to_wstring(t));
    if (!top || !FillKey(top.get(), serial)) return 1;
    ++keys;
    for (int m = 0; m < kMiddle; ++m) {
      auto middle = Create(top.get(), L"Product " + std::to_wstring(m));
      if (!middle || !FillKey(middle.get(), serial)) return 1;
      ++keys;
      for (int l = 0; l < kLeaves; ++l) {
        auto leaf = Create(middle.get(), L"Component {" + std::to_wstring(l) + L"}");
        if (!leaf || !FillKey(leaf.get(), serial)) return 1;
        ++keys;
      }
    }
  }
  SetString(root.get(), L"complete", L"yes");
  std::printf("keys %llu\nvalues %llu\n", keys, serial);
  return 0;
}

int Scan(const std::wstring& subtree) {
  vtl::RegScanOptions options;
  options.roots = {{HKEY_CURRENT_USER, subtree}};
  std::wstring current;
  options.currentKey = &current;
  bool stop = false;
  ULONGLONG last = 0;
  unsigned long long pumps = 0;
  // The findings page serves the window every 50 ms; so does this.
  const vtl::WorkControl work{[&] {
                                const ULONGLONG now = ::GetTickCount64();
                                if (now - last < 50) return;
                                last = now;
                                ++pumps;
                                MSG msg;
                                while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
                              },
                              &stop};
  unsigned long long findings = 0;
  LARGE_INTEGER freq, t0, t1;
  ::QueryPerformanceFrequency(&freq);
  ::QueryPerformanceCounter(&t0);
  vtl::ScanRegistry(options, work, [&](vtl::RegFinding&&) { ++findings; });
  ::QueryPerformanceCounter(&t1);
  const double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
  std::printf("findings %llu\npumps %llu\nseconds %.3f\n", findings, pumps, seconds);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"make") return Make(argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"scan") return Scan(argv[2]);
  std::fwprintf(stderr, L"usage: registry_bench make|scan <subtree below HKCU>\n");
  return 2;
}

// Writes the archives that tests/backup/interop_test.sh hands to Info-ZIP and 7-Zip.
// Usage: backup_interop_writer <output folder> [--large]
// The sources go to <output folder>\src; every archive to <output folder>.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backup/archive.h"

namespace {

bool Put(const std::wstring& path, const std::string& bytes) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = bytes.empty() ||
            (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
             done == bytes.size());
  ::CloseHandle(h);
  return ok;
}

// A file of the given size that costs no disk space: zeros, with a marker at its end.
bool PutSparse(const std::wstring& path, long long size) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = size - 4;
  DWORD done = 0;
  bool ok = ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::WriteFile(h, "END!", 4, &done, nullptr);
  ::CloseHandle(h);
  return ok;
}

std::string Noise(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13; x ^= x >> 17; x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

int failures = 0;

void Make(const wchar_t* label, const std::wstring& work, std::wstring archive, bool withList,
          const std::vector<std::wstring>& files, const std::wstring& password, int level) {
  const vtl::ArchiveOutcome out = vtl::CreateArchive(work, archive, withList, files, password, level);
  const bool made = out.result == vtl::ArchiveResult::Made;
  std::wprintf(L"%ls: %ls, %zu stored, %zu skipped%ls%ls\n", label, made ? L"made" : L"not made whole",
               out.stored, out.skipped.size(), out.failure.empty() ? L"" : L", ", out.failure.c_str());
  if (!made) ++failures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: backup_interop_writer <folder> [--large]\n");
    return 2;
  }
  const std::wstring out = argv[1];
  const bool large = argc > 2 && std::wstring(argv[2]) == L"--large";
  const std::wstring src = out + L"\\src", work = out + L"\\Temp";
  for (const wchar_t* d : {L"", L"\\src", L"\\src\\Data", L"\\src\\Data\\sub", L"\\src\\Data\\empty",
                           L"\\src\\Data\\Gr\u00fc\u00dfe", L"\\src\\Other"})
    ::CreateDirectoryW((out + d).c_str(), nullptr);
  const std::wstring a = src + L"\\Data\\a.txt", b = src + L"\\Data\\sub\\b.bin",
                     u = src + L"\\Data\\Gr\u00fc\u00dfe\\\u65e5\u672c\u8a9e.txt",
                     other = src + L"\\Other\\a.txt";
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of a compressible text\r\n";
  if (!Put(a, text) || !Put(b, Noise(2 * 1024 * 1024 + 5) + text) ||
      !Put(u, "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\n") ||
      !Put(other, "another a.txt\n")) {
    std::fwprintf(stderr, L"cannot write the source files\n");
    return 2;
  }
  // In the order the backup's folder walk lists them: contents first, then the folder.
  const std::vector<std::wstring> walk = {a, u, src + L"\\Data\\Gr\u00fc\u00dfe", b,
                                          src + L"\\Data\\sub", src + L"\\Data\\empty", other};

  Make(L"plain.zip", work, out + L"\\plain.zip", false, {a, b}, L"", 9);
  Make(L"backup.zip", work, out + L"\\backup.zip", true, walk, L"", 7);
  Make(L"secret.zip", work, out + L"\\secret.zip", true, walk, L"s3cret pass", 9);
  Make(L"secret_utf8.zip", work, out + L"\\secret_utf8.zip", true, walk, L"p\u00e4ssw\u00f6rd", 5);
  Make(L"stored.zip", work, out + L"\\stored.zip", true, walk, L"", 0);
  Make(L"stored_secret.zip", work, out + L"\\stored_secret.zip", true, walk, L"s3cret pass", 0);
  Make(L"update.zip (first)", work, out + L"\\update.zip", true, {a, other}, L"first", 9);
  Make(L"update.zip (second)", work, out + L"\\update.zip", true, {b}, L"", 6);
  if (large) {
    // Over 4 GiB, followed by a small file whose header then lies past 4 GiB as well.
    const std::wstring big = src + L"\\big.bin";
    if (!PutSparse(big, (4ll << 30) + 123456789)) {
      std::fwprintf(stderr, L"cannot write the large file\n");
      return 2;
    }
    // Stored, so the archive itself passes 4 GiB and the second member's offset needs zip64.
    Make(L"large.zip", work, out + L"\\large.zip", true, {big, a}, L"", 0);
    Make(L"large_secret.zip", work, out + L"\\large_secret.zip", true, {big, a}, L"s3cret pass", 1);
  }
  return failures == 0 ? 0 : 1;
}

// Transfers against the local pyftpdlib that tests/backup/with_ftp_server.sh starts beside
// this program (skipped when it runs alone), and the saved connections.
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <vector>

#include "backup/ftp.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "support/fixtures.h"

namespace vtl {
namespace {

using test::TempDir;

// An unset variable gives an empty string, which SetUp takes to mean there is no server.
std::wstring Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? Utf8ToWide(v) : std::wstring();
}

class FtpTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    if (Env("VTL_FTP_PORT").empty()) GTEST_SKIP() << "no FTP server beside this run";
    // Apart from host, folder, session name and a 5000 ms timeout, every setting comes from the
    // environment that the server script exports.
    s.host = L"127.0.0.1";
    s.port = Env("VTL_FTP_PORT");
    s.user = Env("VTL_FTP_USER");
    s.password = Env("VTL_FTP_PASSWORD");
    s.dir = L"/backups";
    s.session = L"local";
    s.timeoutMs = 5000;
    // root is the server's folder on the local disk, so the tests can read what an upload stored
    // and can put files where a download will find them. control is the folder through which
    // Signal talks to the supervisor.
    root = Env("VTL_FTP_ROOT");
    control = Env("VTL_FTP_CONTROL");
    store.Open({dir / L"Data", dir / L"Recycled"});
  }
  void TearDown() override { store.Close(); }

  // Maps a file name in the /backups folder to its place under root.
  std::wstring Remote(const std::wstring& name) const { return root + L"\\backups\\" + name; }
  // Kills the server process and waits until it is gone; Restart brings it back.
  void Signal(const wchar_t* what, const wchar_t* answer) {
    // The answer file is deleted first, so one left by an earlier signal is not taken for this
    // one. Then the request file is written, and the answer is awaited for up to 200 polls of 50
    // ms, about ten seconds, before the test fails.
    std::wstring ack = control + L"\\" + answer;
    ::DeleteFileW(ack.c_str());
    test::WriteFile(control + L"\\" + what, "");
    for (int i = 0; i < 200 && !test::Exists(ack); ++i) ::Sleep(50);
    ASSERT_TRUE(test::Exists(ack)) << "the server supervisor did not answer";
    ::DeleteFileW(ack.c_str());
  }
  void Kill() { Signal(L"kill", L"killed"); }
  void Restart() { Signal(L"start", L"started"); }

  FtpSettings s;
  std::wstring root, control;
  TempDir dir;
  TableStore store;
};

TEST_F(FtpTransfer, UploadAndDownloadAreByteIdentical) {
  // Over 64 MiB, so many chunks pass and sizes beyond 32 bits of a chunk count are used.
  std::string block = test::RandomBytes(1 << 20, 5);
  std::string big;
  // 65 blocks of 1 MiB, each with its first byte set to its index so no two are equal, plus four
  // bytes of tail: 68,157,444 bytes, which is not a multiple of the block size.
  big.reserve(65u << 20);
  for (int i = 0; i < 65; ++i) {
    block[0] = static_cast<char>(i);
    big += block;
  }
  big += "tail";
  const std::wstring local = dir / L"big.zip";
  test::WriteFile(local, big);
  // Because the table is passed, a successful upload adds a row for the file.
  FtpOutcome up = FtpUpload(s, local, &store.FTPBackup());
  ASSERT_TRUE(up.Succeeded()) << static_cast<int>(up.failure) << " " << up.serverReply;
  EXPECT_EQ(test::ReadFile(Remote(L"big.zip")), big);

  auto rows = store.FTPBackup().ReadAll();
  ASSERT_EQ(rows.size(), 1u);
  // The row holds the file name alone, not the local path, together with the connection's folder,
  // port, password and session name.
  EXPECT_EQ(rows[0].Get(L"FileName"), L"big.zip");
  EXPECT_EQ(rows[0].Get(L"Dir"), L"/backups");
  EXPECT_EQ(rows[0].Get(L"Port"), s.port);
  EXPECT_EQ(rows[0].Get(L"Password"), s.password);
  EXPECT_EQ(rows[0].Get(L"Session"), L"local");

  // The download replaces an older local copy only once it is complete.
  const std::wstring back = dir / L"back\\big.zip";
  test::WriteFile(back, "an older copy");
  FtpOutcome down = FtpDownload(s, back);
  ASSERT_TRUE(down.Succeeded()) << static_cast<int>(down.failure) << " " << down.error << " " << down.bytes;
  // EXPECT_TRUE keeps gtest from printing two 65 MiB strings should they differ.
  EXPECT_TRUE(test::ReadFile(back) == big);
}

TEST_F(FtpTransfer, RefusalsGiveTheirOwnFailures) {
  const std::wstring local = dir / L"a.zip";
  test::WriteFile(local, "archive");
  struct Case {
    const char* what;
    std::function<void(FtpSettings&)> change;
    FtpStage stage;
    FtpFailure failure;
  } cases[] = {
      {"bad password", [](FtpSettings& x) { x.password = L"nope"; }, FtpStage::Connect, FtpFailure::LoginRefused},
      {"missing folder", [](FtpSettings& x) { x.dir = L"/no/such"; }, FtpStage::Connect, FtpFailure::NoFolder},
      {"read-only folder", [](FtpSettings& x) { x.dir = L"/readonly"; }, FtpStage::Transfer, FtpFailure::AccessDenied},
      {"nobody listening", [](FtpSettings& x) { x.port = L"1"; }, FtpStage::Connect, FtpFailure::CannotConnect},
      {"port text", [](FtpSettings& x) { x.port = L"twenty"; }, FtpStage::Connect, FtpFailure::BadPort},
  };
  // Each case changes one setting of a copy, so the cases do not affect each other and s stays as
  // SetUp made it. The port text case gets the same refusal that PortNumber gives to letters.
  for (const Case& c : cases) {
    FtpSettings x = s;
    c.change(x);
    FtpOutcome out = FtpUpload(x, local, &store.FTPBackup());
    EXPECT_EQ(out.stage, c.stage) << c.what;
    EXPECT_EQ(out.failure, c.failure) << c.what << " " << out.error << " " << out.serverReply;
  }
  // No failed upload may add a row, and the read-only folder must not hold the file either.
  EXPECT_TRUE(store.FTPBackup().ReadAll().empty());
  EXPECT_FALSE(test::Exists(root + L"\\readonly\\a.zip"));
  // Downloading what is not there is a transfer failure, and leaves nothing.
  FtpOutcome out = FtpDownload(s, dir / L"absent.zip");
  EXPECT_EQ(out.stage, FtpStage::Transfer);
  EXPECT_FALSE(test::Exists(dir / L"absent.zip"));
}

TEST_F(FtpTransfer, CancelStopsQuicklyAndLeavesNoPartialFile) {
  const std::wstring local = dir / L"c.zip";
  const std::string bytes = test::RandomBytes(8u << 20, 11);
  test::WriteFile(local, bytes);
  bool stop = false;
  int chunks = 0;
  FtpHooks hooks;
  hooks.work.stop = &stop;
  // stop is set during the third pump call, and chunks must end at 3: once stop is set, no further
  // pump call may follow.
  hooks.work.pump = [&] { if (++chunks == 3) stop = true; };
  FtpOutcome up = FtpUpload(s, local, &store.FTPBackup(), hooks);
  EXPECT_EQ(up.stage, FtpStage::Transfer);
  EXPECT_EQ(up.failure, FtpFailure::Cancelled);
  EXPECT_EQ(chunks, 3);
  // A cancelled upload leaves no file on the server and no row.
  EXPECT_FALSE(test::Exists(Remote(L"c.zip")));
  EXPECT_TRUE(store.FTPBackup().ReadAll().empty());

  // For the download half, the same bytes are placed on the server directly. The local path holds
  // an older copy, which the cancelled download must leave untouched.
  test::WriteFile(Remote(L"c.zip"), bytes);
  const std::wstring back = dir / L"back\\c.zip";
  test::WriteFile(back, "older");
  // hooks still points at stop and chunks, so both are reset instead of building the hooks again.
  stop = false;
  chunks = 0;
  FtpOutcome down = FtpDownload(s, back, hooks);
  EXPECT_EQ(down.stage, FtpStage::Transfer);
  EXPECT_EQ(down.failure, FtpFailure::Cancelled);
  EXPECT_EQ(test::ReadFile(back), "older");
  EXPECT_EQ(test::ReadFile(dir / L"back\\c.zip"), "older");
  WIN32_FIND_DATAW fd;
  // The cancelled download must also leave no temporary file beside its target.
  HANDLE h = ::FindFirstFileW((dir / L"back\\*.tmp").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
}

TEST_F(FtpTransfer, AServerKilledMidTransferIsAFailureNotAHang) {
  const std::string bytes = test::RandomBytes(16u << 20, 13);
  test::WriteFile(Remote(L"k.zip"), bytes);
  const std::wstring back = dir / L"k.zip";
  int chunks = 0;
  FtpHooks hooks;
  // On the second chunk the server process is killed. With no stop flag set, the download can only
  // end by noticing the broken connection.
  hooks.work.pump = [&] { if (++chunks == 2) Kill(); };
  FtpOutcome down = FtpDownload(s, back, hooks);
  EXPECT_EQ(down.stage, FtpStage::Transfer);
  EXPECT_EQ(down.failure, FtpFailure::Dropped) << down.error;
  // A dropped download leaves no local file.
  EXPECT_FALSE(test::Exists(back));
  // The server is restarted so the upload below, and the tests after this one, have a server to
  // talk to.
  Restart();

  chunks = 0;
  // chunks restarts at zero, so the same hook kills the server again at the upload's second chunk.
  test::WriteFile(dir / L"u.zip", bytes);
  FtpOutcome up = FtpUpload(s, dir / L"u.zip", &store.FTPBackup(), hooks);
  EXPECT_EQ(up.stage, FtpStage::Transfer) << up.bytes << " " << chunks;
  // A dropped upload must add no row.
  EXPECT_TRUE(store.FTPBackup().ReadAll().empty());
  Restart();
}

// From a server that sends at a trickle, the first progress step (and with it Cancel) comes
// with the first data, not after a large buffer has filled; Cancel then ends the download.
TEST_F(FtpTransfer, CancelIsHeardAsSoonAsDataTrickles) {
  // 4 MiB under the slow folder, which the server sends at a trickle.
  const std::string bytes = test::RandomBytes(4u << 20, 19);
  test::WriteFile(root + L"\\slow\\trickle.zip", bytes);
  FtpSettings slow = s;
  slow.dir = L"/slow";
  // A sink that only remembers the last position it was given.
  struct Sink : ProgressSink {
    long long at = 0;
    void SetMax(long long) override {}
    void SetPosition(long long p) override { at = p; }
    long long Position() const override { return at; }
  } sink;
  bool stop = false;
  long long firstStep = -1;
  FtpHooks hooks;
  hooks.work.stop = &stop;
  hooks.progress = &sink;
  // The first pump call records the position reached so far, and every call asks to stop.
  hooks.work.pump = [&] {
    if (firstStep < 0) firstStep = sink.at;
    stop = true;
  };
  FtpOutcome down = FtpDownload(slow, dir / L"trickle.zip", hooks);
  EXPECT_EQ(down.stage, FtpStage::Transfer);
  EXPECT_EQ(down.failure, FtpFailure::Cancelled);
  // The first step must have some data behind it, but less than 128 KiB of it.
  EXPECT_GT(firstStep, 0);
  EXPECT_LT(firstStep, 128 << 10) << "the first step waited for a large buffer";
  EXPECT_FALSE(test::Exists(dir / L"trickle.zip"));
}

// Every file under the Internet cache whose name starts with `stem`.
std::vector<std::wstring> CachedCopies(const std::wstring& stem) {
  wchar_t base[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, 0, base);
  // Folders are walked with an explicit stack instead of recursion: found collects matching files,
  // and folders holds those still to be searched.
  std::vector<std::wstring> found, folders{base};
  while (!folders.empty()) {
    const std::wstring at = folders.back();
    folders.pop_back();
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((at + L"\\*").c_str(), &fd);
    // A folder that cannot be opened is passed over.
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(at + L"\\" + name);
      else if (name.rfind(stem, 0) == 0) found.push_back(at + L"\\" + name);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
  }
  return found;
}

TEST_F(FtpTransfer, DownloadsLeaveNoCopyInTheInternetCache) {
  const std::string bytes = test::RandomBytes(2u << 20, 17);
  test::WriteFile(Remote(L"cachecheck.zip"), bytes);
  // Copies left by older versions of the program are none of this test's business.
  const std::vector<std::wstring> before = CachedCopies(L"cachecheck");
  FtpOutcome down = FtpDownload(s, dir / L"cachecheck.zip");
  ASSERT_TRUE(down.Succeeded()) << static_cast<int>(down.failure);
  EXPECT_TRUE(test::ReadFile(dir / L"cachecheck.zip") == bytes);
  // Equal lists mean the download added no cached copy under that stem.
  EXPECT_EQ(CachedCopies(L"cachecheck"), before);

  // Nor does a cancelled one leave its part there.
  bool stop = false;
  FtpHooks hooks;
  hooks.work.stop = &stop;
  hooks.work.pump = [&] { stop = true; };
  test::MakeDirs(dir / L"again");
  // A fresh folder, so the cancelled download does not meet the finished copy from above.
  down = FtpDownload(s, dir / L"again\\cachecheck.zip", hooks);
  EXPECT_EQ(down.failure, FtpFailure::Cancelled);
  EXPECT_EQ(CachedCopies(L"cachecheck"), before);
}

TEST(FtpConnections, SaveByExactNameRemoveWhateverTheCase) {
  TempDir dir;
  TableStore store;
  store.Open({dir / L"Data", dir / L"Recycled"});
  Table& t = store.FTPConnections();
  // The first field is the name the connection is saved under; host follows it, then port, and the
  // password is the fifth field.
  FtpSettings a{L"home", L"h1", L"21", L"u", L"p1", L"/"};
  ASSERT_TRUE(SaveFtpConnection(t, a));
  a.host = L"h2";
  ASSERT_TRUE(SaveFtpConnection(t, a));  // same name: one row, newer settings
  FtpSettings b{L"Home", L"h3", L"2121", L"v", L"p2", L"/x"};
  ASSERT_TRUE(SaveFtpConnection(t, b));  // differs in case: a row of its own
  // Rows come back in the order they were saved: home first, then Home.
  auto list = ReadFtpConnections(t);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].host, L"h2");
  EXPECT_EQ(list[1].port, L"2121");
  EXPECT_EQ(list[1].password, L"p2");
  // Removal ignores case, so HOME takes both rows.
  ASSERT_TRUE(RemoveFtpConnection(t, L"HOME"));
  EXPECT_TRUE(ReadFtpConnections(t).empty());
  store.Close();
}

TEST(FtpPort, EmptyIs21AndTextIsRefused) {
  // An empty port means 21, and surrounding spaces are trimmed. 0 is the refused value, so "0"
  // itself, 65536 (one past the largest port) and trailing letters all give 0.
  EXPECT_EQ(PortNumber(L""), 21u);
  EXPECT_EQ(PortNumber(L" 2121 "), 2121u);
  EXPECT_EQ(PortNumber(L"0"), 0u);
  EXPECT_EQ(PortNumber(L"65536"), 0u);
  EXPECT_EQ(PortNumber(L"21a"), 0u);
}

}  // namespace
}  // namespace vtl

// The least an FTP transfer costs on this platform: a bare Winsock client that logs in,
// asks for passive mode and moves one file in 1 MiB blocks between the socket and the file,
// with no progress, no cancel checks, no cache and no checks of what the server answers
// beyond its reply codes. The FTP benchmark sets our upload and download against it.
//   ftp_floor up|down <local file> <port> <user> <password> <remote folder>
// The server is on 127.0.0.1. On purpose it uses none of our code.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Control {
  SOCKET s = INVALID_SOCKET;
  std::string pending;

  // The last line of the next reply (multi-line replies end with "ddd ").
  std::string Reply() {
    for (;;) {
      size_t eol;
      while ((eol = pending.find("\r\n")) != std::string::npos) {
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        if (line.size() >= 4 && line[3] == ' ' && isdigit(static_cast<unsigned char>(line[0]))) return line;
      }
      char buf[4096];
      const int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return "";
      pending.append(buf, static_cast<size_t>(n));
    }
  }
  std::string Ask(const std::string& command) {
    const std::string line = command + "\r\n";
    send(s, line.data(), static_cast<int>(line.size()), 0);
    return Reply();
  }
};

SOCKET Connect(unsigned short port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

int Fail(const char* what, const std::string& reply = "") {
  std::fprintf(stderr, "ftp_floor: %s %s\n", what, reply.c_str());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 7) return Fail("usage: ftp_floor up|down <local file> <port> <user> <password> <remote folder>");
  const bool up = std::wstring(argv[1]) == L"up";
  const std::wstring local = argv[2];
  const auto port = static_cast<unsigned short>(_wtoi(argv[3]));
  auto narrow = [](const wchar_t* w) {
    std::string out;
    for (; *w; ++w) out.push_back(static_cast<char>(*w));
    return out;
  };
  std::wstring leaf = local.substr(local.find_last_of(L"\\/") + 1);

  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  Control c;
  c.s = Connect(port);
  if (c.s == INVALID_SOCKET) return Fail("no connection");
  std::string r = c.Reply();
  if ((r = c.Ask("USER " + narrow(argv[4]))).rfind("331", 0) != 0 && r.rfind("230", 0) != 0) return Fail("USER", r);
  if (r.rfind("331", 0) == 0 && (r = c.Ask("PASS " + narrow(argv[5]))).rfind("230", 0) != 0) return Fail("PASS", r);
  if ((r = c.Ask("TYPE I")).rfind("200", 0) != 0) return Fail("TYPE", r);
  if ((r = c.Ask("CWD " + narrow(argv[6]))).rfind("250", 0) != 0) return Fail("CWD", r);
  if ((r = c.Ask("PASV")).rfind("227", 0) != 0) return Fail("PASV", r);
  int h1, h2, h3, h4, p1, p2;
  const size_t open = r.find('(');
  if (open == std::string::npos ||
      std::sscanf(r.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &h1, &h2, &h3, &h4, &p1, &p2) != 6)
    return Fail("PASV reply", r);
  SOCKET data = Connect(static_cast<unsigned short>(p1 * 256 + p2));
  if (data == INVALID_SOCKET) return Fail("no data connection");

  HANDLE f = up ? CreateFileW(local.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                : CreateFileW(local.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return Fail("cannot open the local file");
  r = c.Ask((up ? "STOR " : "RETR ") + narrow(leaf.c_str()));
  if (r.rfind("150", 0) != 0 && r.rfind("125", 0) != 0) return Fail("transfer refused", r);

  std::vector<char> block(1 << 20);
  unsigned long long moved = 0;
  for (;;) {
    DWORD n = 0;
    if (up) {
      if (!ReadFile(f, block.data(), static_cast<DWORD>(block.size()), &n, nullptr) || n == 0) break;
      for (DWORD sent = 0; sent < n;) {
        const int k = send(data, block.data() + sent, static_cast<int>(n - sent), 0);
        if (k <= 0) return Fail("send");
        sent += static_cast<DWORD>(k);
      }
    } else {
      const int k = recv(data, block.data(), static_cast<int>(block.size()), 0);
      if (k <= 0) break;
      DWORD w = 0;
      if (!WriteFile(f, block.data(), static_cast<DWORD>(k), &w, nullptr)) return Fail("write");
      n = static_cast<DWORD>(k);
    }
    moved += n;
  }
  CloseHandle(f);
  shutdown(data, SD_SEND);
  closesocket(data);
  if ((r = c.Reply()).rfind("226", 0) != 0) return Fail("transfer not confirmed", r);
  c.Ask("QUIT");
  closesocket(c.s);
  WSACleanup();
  std::printf("ftp_floor %s: %llu bytes\n", up ? "up" : "down", moved);
  return 0;
}

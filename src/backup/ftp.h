#pragma once
// Backup archives to and from an FTP server through WinINet (passive, binary), in chunks so
// the progress bar moves and Cancel is heard between them; and the saved connections.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/work.h"

namespace vtl {

class Table;

struct FtpSettings {
  std::wstring session, host, port, user, password, dir;
  // Time-outs for connecting and for every answer or data block.
  DWORD timeoutMs = 15000;
};

// Why a transfer did not succeed, for the message the user sees.
enum class FtpFailure {
  None,
  UnknownHost,      // the name does not resolve
  CannotConnect,    // nothing listens, or the connection was refused
  LoginRefused,     // user or password refused
  NoFolder,         // the remote folder cannot be entered
  AccessDenied,     // the server answered 550 to the transfer
  Dropped,          // the connection broke or timed out during the transfer
  LocalFile,        // the local file cannot be read or written
  Cancelled,
  BadPort,          // the port text is not a port number
  Other,
};

// Where a transfer stopped, in the order the steps are taken; Done when every step went through.
enum class FtpStage {
  Done,
  Connect,     // connecting, logging in or entering the remote folder
  Transfer,    // moving the bytes, or reading or writing the local file
  Register,    // adding the "FTPBackup" row after an upload
  Disconnect,  // closing the connection after everything else went through
};

struct FtpOutcome {
  FtpStage stage = FtpStage::Connect;
  FtpFailure failure = FtpFailure::None;
  DWORD error = 0;            // the system error, when one was involved
  std::wstring serverReply;   // the server's last answer, when it gave one
  unsigned long long bytes = 0;

  bool Succeeded() const { return stage == FtpStage::Done; }
  // The file got across whole (and a download is in place); a step after it may still
  // have failed, which leaves the file itself usable.
  bool TransferDone() const { return stage != FtpStage::Connect && stage != FtpStage::Transfer; }
};

struct FtpHooks {
  WorkControl work;
  ProgressSink* progress = nullptr;
  // Called once the connection is made and the transfer begins.
  std::function<void()> onTransferStart;
};

// The port number of the text ("" is 21); 0 when the text is no port.
unsigned PortNumber(const std::wstring& text);

// Uploads the local file under its own name into the remote folder. On success appends the
// "FTPBackup" row (when a table is given). A cancelled or failed upload removes the partial
// remote file where the server allows.
FtpOutcome FtpUpload(const FtpSettings& s, const std::wstring& localPath, Table* ftpBackup,
                     const FtpHooks& hooks = {});

// Downloads the remote file named by the local path's file name into that path. It is
// written under a temporary name and put in place (replacing an older copy) only when
// complete: a failed or cancelled download leaves no partial file and the old copy as it was.
FtpOutcome FtpDownload(const FtpSettings& s, const std::wstring& localPath, const FtpHooks& hooks = {});

// The saved connections of the "FTPConnections" table.
std::vector<FtpSettings> ReadFtpConnections(Table& connections);
// Overwrites the connection of the same session name (case counts) or adds one.
bool SaveFtpConnection(Table& connections, const FtpSettings& s);
// Removes every connection of that session name, whatever its case.
bool RemoveFtpConnection(Table& connections, const std::wstring& session);

}  // namespace vtl

#pragma once
#include "frame/ui/layer.h"
// The saved FTP connections: a dialog that lists them, removes one by name and hands the
// chosen one back.
#include <optional>

#include "backup/ftp.h"
#include "frame/ui/flatform.h"

namespace vtl {

class Table;

class TfrmFTPConnections : public ui::TFlatForm {
public:
  explicit TfrmFTPConnections(Table& connections) : table_(connections) {}
  bool Create(HWND owner);
  void FillList();
  void btnOKClick();
  void btnCancelClick() { SetModalResult(ui::mrCancel); }
  void btnRemoveClick();
  HWND List() const { return list_; }
  const std::optional<FtpSettings>& Chosen() const { return chosen_; }

private:
  Table& table_;
  HWND list_ = nullptr;
  std::vector<FtpSettings> rows_;
  std::optional<FtpSettings> chosen_;
};

// Shows the dialog; the connection chosen with OK, if any.
std::optional<FtpSettings> ChooseFtpConnection(HWND owner, Table& connections);

}  // namespace vtl

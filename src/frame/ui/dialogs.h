#pragma once
#include "frame/ui/layer.h"
// The flat message box and input dialog, and the real implementation of the prompts seam.
#include <windows.h>

#include <string>

#include "frame/ui/flatform.h"
#include "frame/ui/prompts.h"

namespace vtl::ui {

class TfrmFlatMessageBox : public TFlatForm {
public:
  // Builds the window for one question; ShowModal-ready afterwards.
  bool Build(HWND owner, const std::wstring& caption, const std::wstring& text, ButtonSet buttonSet,
             MsgIcon icon);
  MsgIcon icon() const { return icon_; }

protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void PaintFace(HDC dc) override;

private:
  MsgIcon icon_ = iconNone;
  int iconTop_ = 0;
  int escapeResult_ = 0;
};

class TfrmInputQuery : public TFlatForm {
public:
  bool Build(HWND owner, const InputQueryArgs& args);
  std::wstring Value() const;

protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
  HWND edit_ = nullptr;
};

// The prompts the programs use: flat dialogs and the system's folder and file pickers.
class FlatDialogPrompts final : public UserPrompts {
public:
  int MessageBox(HWND owner, const std::wstring& caption, const std::wstring& text, ButtonSet buttonSet,
                 MsgIcon icon) override;
  bool InputQuery(HWND owner, InputQueryArgs& args) override;
  std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title,
                                         const std::wstring& initial) override;
  std::vector<std::wstring> PickFiles(HWND owner, const FileDialogArgs& args) override;
};

}  // namespace vtl::ui

#pragma once
#include "frame/ui/layer.h"
// Every question to the user goes through one seam: the real flat dialogs in the
// programs, a scripted stand-in in tests ("answer Yes to the next question").
#include <windows.h>

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/ui/msgbox_layout.h"

namespace vtl::ui {

struct InputQueryArgs {
  std::wstring caption;
  std::wstring prompt;
  std::wstring value;        // in: initial text; out: the edited text on OK
  wchar_t passwordChar = 0;  // 0: plain text
  int maxLength = 0;         // 0: no limit
};

struct FileDialogArgs {
  std::wstring title;
  std::wstring filter;       // pairs separated by '|': "ZIP archives|*.zip|All files|*.*"
  std::wstring defaultExt;
  std::wstring initialPath;
  bool save = false;
  bool multiSelect = false;
  // A save dialog asks before an existing file is picked; off where the caller asks its
  // own question (an archive that can be added to rather than replaced).
  bool askOverwrite = true;
};

class UserPrompts {
public:
  virtual ~UserPrompts() = default;
  // Returns the modal result of the pressed button (1 OK, 2 Cancel, 6 Yes, 7 No, ...).
  virtual int MessageBox(HWND owner, const std::wstring& caption, const std::wstring& text,
                         ButtonSet buttonSet, MsgIcon icon) = 0;
  virtual bool InputQuery(HWND owner, InputQueryArgs& args) = 0;
  virtual std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title,
                                                 const std::wstring& initial) = 0;
  // Empty when cancelled; several paths with multiSelect.
  virtual std::vector<std::wstring> PickFiles(HWND owner, const FileDialogArgs& args) = 0;
  // Our own modal dialogs, by their window name. A stand-in may answer in their place
  // (with a std::optional of the dialog's result type); nothing means: show the dialog.
  virtual std::optional<std::any> OwnDialog(std::wstring_view dialog) { return std::nullopt; }
};

// The prompts in force: the real dialogs unless a test installed its own.
UserPrompts& Prompts();
// Installs a replacement (nullptr restores the real dialogs). Returns the previous one.
UserPrompts* SetPrompts(UserPrompts* prompts);
// The real dialogs are registered by the dialog layer at start.
void SetDefaultPrompts(UserPrompts* prompts);

// The program's names for the common questions.
int FlatMessageBox(HWND owner, const std::wstring& caption, const std::wstring& text,
                   ButtonSet buttonSet, MsgIcon icon);
int FlatShowMessage(HWND owner, const std::wstring& text);
// The program's title, the caption of its message boxes.
std::wstring AppTitle();
// A Yes/No question with the question mark; true when answered Yes.
bool Confirm(HWND owner, const std::wstring& text);
// Tells the user that what they started stopped after an unexpected error, with its
// words (as TraceCaught gives them), instead of letting it look finished.
void ShowStoppedAfterError(HWND owner, const std::wstring& what);
bool FlatInputQuery(HWND owner, const std::wstring& caption, const std::wstring& prompt,
                    std::wstring& value, wchar_t passwordChar = 0, int maxLength = 0);
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title,
                                       const std::wstring& initial = {});

// Asks one of our own dialogs through the seam: `show` runs the real dialog and gives its
// answer (nothing when cancelled) unless the prompts in force answer in its place.
template <class Result, class Show>
std::optional<Result> AskDialog(std::wstring_view dialog, Show&& show) {
  if (std::optional<std::any> given = Prompts().OwnDialog(dialog))
    return std::any_cast<std::optional<Result>>(*given);
  return show();
}

}  // namespace vtl::ui

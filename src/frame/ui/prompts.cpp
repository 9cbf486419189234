/*
 * Routes every question to the user through one replaceable UserPrompts object and adds the
 * program's helpers for common questions. Prompts() returns the installed replacement if there is
 * one, else the registered default. Until a default is registered, that default is SystemPrompts,
 * which uses the system message box and folder browser. SetPrompts and SetDefaultPrompts only swap
 * pointers, so the objects must outlive their installation.
 */
#include "frame/ui/prompts.h"

#include <shlobj.h>

#include "frame/language.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl::ui {

namespace {

// Used until the flat dialogs register themselves (and by programs without them): the
// system's own dialogs, so a question is never silently answered.
class SystemPrompts final : public UserPrompts {
public:
  int MessageBox(HWND owner, const std::wstring& caption, const std::wstring& text, ButtonSet buttonSet,
                 MsgIcon icon) override {
    UINT type = MB_OK;
    // Button sets are mapped to what the system box offers. bsYesAllNoAllCancel shows plain
    // Yes/No/Cancel, and any other set shows OK only.
    switch (buttonSet) {
      case bsYesAllNoAllCancel:
      case bsYesNoCancel: type = MB_YESNOCANCEL; break;
      case bsYesNo:
      case bsYesNoNarrow: type = MB_YESNO; break;
      default: break;
    }
    switch (icon) {
      case iconQuestion: type |= MB_ICONQUESTION; break;
      case iconInformation: type |= MB_ICONINFORMATION; break;
      case iconExclamation: type |= MB_ICONEXCLAMATION; break;
      case iconStop: type |= MB_ICONSTOP; break;
      default: break;
    }
    // MessageBoxW's results match the modal results UserPrompts returns (6 Yes, 7 No).
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
  }
  // No system input box is offered, so the question counts as cancelled and FlatInputQuery leaves
  // the value unchanged.
  bool InputQuery(HWND, InputQueryArgs&) override { return false; }
  std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title,
                                         const std::wstring&) override {
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    win::CoTaskMem<ITEMIDLIST> pidl(::SHBrowseForFolderW(&bi));
    // Null when the user cancelled the browser.
    if (!pidl.get()) return std::nullopt;
    wchar_t path[MAX_PATH];
    // This fails for items without a file-system path. The buffer is MAX_PATH, the size this call
    // writes into.
    if (!::SHGetPathFromIDListW(pidl.get(), path)) return std::nullopt;
    return std::wstring(path);
  }
  // No files, which callers read the same as a cancelled dialog.
  std::vector<std::wstring> PickFiles(HWND, const FileDialogArgs&) override { return {}; }
};

SystemPrompts g_system;
UserPrompts* g_default = &g_system;
UserPrompts* g_current = nullptr;

}  // namespace

// g_current wins while set. g_default is never null, because SetDefaultPrompts replaces null with
// g_system.
UserPrompts& Prompts() { return g_current ? *g_current : *g_default; }

UserPrompts* SetPrompts(UserPrompts* prompts) {
  // Returning the previous replacement lets a caller put it back, so replacements can nest.
  UserPrompts* previous = g_current;
  g_current = prompts;
  return previous;
}

void SetDefaultPrompts(UserPrompts* prompts) { g_default = prompts ? prompts : &g_system; }

int FlatMessageBox(HWND owner, const std::wstring& caption, const std::wstring& text,
                   ButtonSet buttonSet, MsgIcon icon) {
  return Prompts().MessageBox(owner, caption, text, buttonSet, icon);
}

int FlatShowMessage(HWND owner, const std::wstring& text) {
  return Prompts().MessageBox(owner, AppTitle(), text, bsOk, iconExclamation);
}

std::wstring AppTitle() {
  // Before a language file is loaded (or in a broken one) the title still reads right.
  const std::wstring title = Language().GetText(L"Application", L"Caption");
  // An empty title, or one equal to the word Application, falls back to the program's own name.
  return title.empty() || title == L"Application" ? L"Vantrel 2" : title;
}

bool Confirm(HWND owner, const std::wstring& text) {
  // Any answer other than Yes, including closing the box, gives false.
  return Prompts().MessageBox(owner, AppTitle(), text, bsYesNo, iconQuestion) == mbYes;
}

void ShowStoppedAfterError(HWND owner, const std::wstring& what) {
  // The language message is a template, and what is filled into it by FormatText.
  Prompts().MessageBox(owner, AppTitle(), FormatText(Language().GetMessage(L"sStoppedAfterError"), {what}), bsOk,
                       iconExclamation);
}

bool FlatInputQuery(HWND owner, const std::wstring& caption, const std::wstring& prompt,
                    std::wstring& value, wchar_t passwordChar, int maxLength) {
  // The edited text is copied back only when the dialog reports OK, so a cancel keeps the caller's
  // value.
  InputQueryArgs args{caption, prompt, value, passwordChar, maxLength};
  if (!Prompts().InputQuery(owner, args)) return false;
  value = args.value;
  return true;
}

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title,
                                       const std::wstring& initial) {
  return Prompts().PickFolder(owner, title, initial);
}

}  // namespace vtl::ui

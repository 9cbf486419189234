#pragma once
#include "frame/ui/layer.h"
// Skinned dialogs: windows without the system frame whose title bar, edges and rounded
// top corners are drawn from ten shared bitmaps, with a drawn caption, a close button and
// a hidden help button. Texts come from the language file the first time a window shows.
#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "frame/ui/controls.h"
#include "frame/ui/gdi.h"
#include "frame/ui/panel.h"
#include "frame/ui/picture_button.h"
#include "frame/ui/window.h"

namespace vtl::ui {

enum class SkinPiece {
  TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight, TopLeftMask, TopRightMask,
};
inline constexpr int kSkinPieceCount = 10;
const wchar_t* SkinPieceName(SkinPiece p);

// The skin shared by every flat window of a program.
// The work area of the monitor `onto` is on (the primary one when null).
RECT WorkAreaFor(HWND onto);

class TFlatFormSystem {
public:
  // Pieces are bitmap resources of `module` named after the pieces; the skin folder holds
  // the title-button pictures ("Buttons\Main\x.bmp" ...).
  TFlatFormSystem(std::wstring skinFolder, HMODULE module = nullptr);
  HBITMAP piece(SkinPiece p) const { return pieces_[static_cast<size_t>(p)].get(); }
  SIZE pieceSize(SkinPiece p) const { return BitmapSize(piece(p)); }
  const std::wstring& folder() const { return folder_; }

private:
  std::wstring folder_;
  std::array<Bitmap, kSkinPieceCount> pieces_;
};

TFlatFormSystem* SkinSystem();
void SetSkinSystem(TFlatFormSystem* skin);

enum class CloseAction { None, Hide, Free };
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrNoToAll = 9, mrYesToAll = 10 };

class TFlatForm : public Window {
public:
  static constexpr COLORREF kDefaultBorderColor = 14469812;
  static constexpr COLORREF kFaceColour = RGB(243, 246, 249);

  // `name` is the component name (the language section of its controls' owner).
  bool CreateForm(HWND owner, const std::wstring& name, int width, int height, DWORD exStyle = 0);
  const std::wstring& name() const { return name_; }
  ControlSet& controls() { return controls_; }

  void SetFormCaption(const std::wstring& caption);
  const std::wstring& FormCaption() const { return caption_; }
  // In pixels of the window's DPI.
  int TitleBarHeight() const { return titleBarHeight_; }
  void SetTitleBarHeight(int h);
  COLORREF BorderColor() const { return borderColor_; }
  void SetBorderColor(COLORREF c);
  HWND CloseButton() const { return closeButton_.hwnd(); }
  HWND HelpButton() const { return helpButton_.hwnd(); }
  // The client background that controls inside the form share.
  Background FaceBackground() const { return {kFaceColour, skinBitmap_.get(), hwnd()}; }

  void FlatShow();
  int FlatShowModal();
  void SetModalResult(int r) { modalResult_ = r; }
  int modalResult() const { return modalResult_; }
  void Close();
  void BuildSkin();
  bool SkinBuiltAt(int w, int h) const { return builtW_ == w && builtH_ == h; }
  int SkinBuildCount() const { return buildCount_; }
  bool FirstShowDone() const { return firstShowDone_; }
  virtual void ShowHelp();

  // Centres the window on the work area of `onto`'s monitor (the primary one when null),
  // its top-left corner never off that area, or on another window.
  void CentreOnScreen(HWND onto = nullptr);
  void CentreOn(HWND other);

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Runs once, at the first showing, after the language texts were applied.
  virtual void OnFirstShow() {}
  // Runs at every showing (FlatShow and FlatShowModal), before the window appears.
  virtual void OnEveryShow() {}
  virtual void OnClose(CloseAction& action) { (void)action; }
  // Draws what a form shows on its face besides controls (after the frame and caption).
  virtual void PaintFace(HDC dc) { (void)dc; }
  // Another chance for a form to handle a message before the defaults.
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) { return false; }

private:
  void PrepareShow();
  void PaintFrame(HDC dc);

  std::wstring name_, caption_;
  ControlSet controls_;
  PictureButton closeButton_, helpButton_;
  Bitmap skinBitmap_;
  Brush patternCache_;
  Font captionFont_;
  static constexpr int kDefaultTitleBar = 37;  // design units, without a skin
  int titleBarHeight_ = kDefaultTitleBar;
  COLORREF borderColor_ = kDefaultBorderColor;
  int builtW_ = 0, builtH_ = 0, buildCount_ = 0;
  int modalResult_ = mrNone;
  bool firstShowDone_ = false, inModal_ = false, closing_ = false;
};

// The help file of the program (application folder + "Help.chm") through HTML Help, when
// the HTML Help engine is installed; nothing happens otherwise.
// Skinned dialogs open it owned by the desktop window, the main window's buttons with none.
void OpenHelp(const std::wstring& topic = {}, HWND owner = ::GetDesktopWindow());
// Any help file of the application folder ("Vantrel.chm" of the scheduler), the same way.
void OpenHelpFile(const std::wstring& file, HWND owner = ::GetDesktopWindow());

}  // namespace vtl::ui

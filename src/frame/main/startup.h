#pragma once
#include "frame/ui/layer.h"
// What the main program does before its main window is up: one instance per executable
// path, and the splash window whose status lines also go to "log.txt".
#include <windows.h>

#include <string>
#include <vector>

#include "frame/ui/flatform.h"

namespace vtl {

// One running instance per executable path (compared ignoring case): two copies started
// from different folders do not see each other.
class SingleInstance {
public:
  explicit SingleInstance(const std::wstring& exePath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another instance of the same executable already runs.
  bool IsFirst() const { return first_; }
  // Lets later starts find this instance's main window.
  void Publish(HWND mainWindow);
  // For a later start: brings the first instance's window forward (restored first when
  // minimized). False when that window is not known yet.
  bool ActivateFirst() const;

  static std::wstring NameFor(const std::wstring& exePath);

private:
  HANDLE mapping_ = nullptr;
  HWND* shared_ = nullptr;
  bool first_ = false;
};

// The status lines of this start, each "[hh:nn:ss]text"; the file holds this start's lines only.
class StartupLog {
public:
  explicit StartupLog(std::wstring path) : path_(std::move(path)) {}
  void Add(const std::wstring& text);
  void Add(const std::wstring& text, const SYSTEMTIME& at);
  const std::vector<std::wstring>& lines() const { return lines_; }

private:
  void Write() const;
  std::wstring path_;
  std::vector<std::wstring> lines_;
};

class TfrmSplash : public ui::TFlatForm {
public:
  explicit TfrmSplash(StartupLog& log) : log_(log) {}
  bool Create();
  // Shows the text, logs it, repaints and lets queued messages run once.
  void SetStatus(const std::wstring& text);

protected:
  void PaintFace(HDC dc) override;

private:
  StartupLog& log_;
  ui::Bitmap logo_;
};

}  // namespace vtl

#pragma once
#include "frame/ui/layer.h"
// What the main program shows before its main window is up: the splash window, whose
// status lines also go to "log.txt".
#include <windows.h>

#include <string>
#include <vector>

#include "frame/ui/flatform.h"
#include "frame/ui/single_instance.h"

namespace vtl {

// Start-up profiling: when the environment variable VTL_STARTUP_TRACE names a file, each
// call appends "<milliseconds since the process was created>\t<step>" to it. Without the
// variable it costs one look at the environment, once.
void TraceStartup(const wchar_t* step);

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
  HWND status_ = nullptr;
};

}  // namespace vtl

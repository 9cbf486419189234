#pragma once
#include "frame/ui/layer.h"
// The two windows that long work shows while it runs: the please-wait window (a heading,
// what is being done, an activity indicator, Cancel) and the progress window (a bar, the
// item being worked on, Cancel). Both live for the whole program and are shown and closed
// by their callers.
#include <windows.h>

#include <functional>
#include <string>

#include "frame/ui/flatform.h"
#include "frame/work.h"

namespace vtl::ui {

// Draws a small spinning activity indicator; a stand-in for the system's search and
// copy animations that every system shows the same way.
class ActivityIndicator : public PaintedWindow {
public:
  bool Create(HWND parent, int x, int y, int size);
  void Start();
  void Stop();

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Paint(HDC dc, const RECT& rc) override;

private:
  int step_ = 0;
  bool running_ = false;
};

class TfrmPleaseWait : public TFlatForm {
public:
  bool Create(HWND owner);
  // Shows the window without waiting: the text, Cancel shown or not.
  void ShowPleaseWait(const std::wstring& text, bool showCancel);
  void SetText(const std::wstring& text);
  void CloseWait();
  bool Cancelled() const { return cancelled_; }
  void btnCancelClick();
  // What Cancel stops (a job's stop flag); may be empty.
  std::function<void()> onCancel;

protected:
  void OnEveryShow() override;
  void OnClose(CloseAction& action) override;

private:
  ActivityIndicator indicator_;
  HWND heading_ = nullptr, text_ = nullptr, cancel_ = nullptr;
  bool cancelled_ = false;
};

class TfrmProgress : public TFlatForm, public ProgressSink {
public:
  bool Create(HWND owner);
  void ShowProgress(HWND centreOn);
  void CloseProgress();
  bool Cancelled() const { return cancelled_; }
  void btnCancelClick();

  void SetFileText(const std::wstring& text);
  void SetCancelVisible(bool visible);
  void SetAnimationVisible(bool visible);
  // What Cancel stops (a job's stop flag, an archive run's cancel request); may be empty.
  std::function<void()> onCancel;

  // ProgressSink: the bar shows position / max as 0..100.
  void SetMax(long long max) override;
  void SetPosition(long long pos) override;
  long long Position() const override { return position_; }
  int Percent() const;

protected:
  void OnEveryShow() override;
  void OnClose(CloseAction& action) override;

private:
  void UpdateBar();
  ActivityIndicator indicator_;
  HWND file_ = nullptr, bar_ = nullptr, cancel_ = nullptr;
  bool cancelled_ = false;
  long long max_ = 100, position_ = 0;
};

}  // namespace vtl::ui

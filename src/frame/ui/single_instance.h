#pragma once
#include "frame/ui/layer.h"
// Both programs run once per installation: a second start brings the first forward.
#include <windows.h>

#include <string>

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
  // The first instance's published main window, or null.
  HWND FirstWindow() const;

  static std::wstring NameFor(const std::wstring& exePath);

private:
  HANDLE mapping_ = nullptr;
  HWND* shared_ = nullptr;
  bool first_ = false;
};

}  // namespace vtl

// The system's task scheduler service takes the shutdown job. It runs for these tests when
// it was not running already, and is stopped again at the end, so the prefix is left as
// it was found.
#include <gtest/gtest.h>

#include <windows.h>

#include "sysconfig/shutdown_job.h"

namespace {

DWORD ServiceState() {
  DWORD state = 0;
  if (SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)) {
    if (SC_HANDLE svc = ::OpenServiceW(scm, L"Schedule", SERVICE_QUERY_STATUS)) {
      SERVICE_STATUS st{};
      if (::QueryServiceStatus(svc, &st)) state = st.dwCurrentState;
      ::CloseServiceHandle(svc);
    }
    ::CloseServiceHandle(scm);
  }
  return state;
}

class SchedulerService : public ::testing::Environment {
public:
  void SetUp() override {
    started_ = ServiceState() != SERVICE_RUNNING;
    if (!started_) return;
    vtl::EnsureTaskSchedulerRunning();
    for (int i = 0; i < 100 && ServiceState() != SERVICE_RUNNING; ++i) ::Sleep(50);
  }
  void TearDown() override {
    if (!started_) return;
    if (SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)) {
      if (SC_HANDLE svc = ::OpenServiceW(scm, L"Schedule", SERVICE_STOP | SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS st{};
        ::ControlService(svc, SERVICE_CONTROL_STOP, &st);
        ::CloseServiceHandle(svc);
      }
      ::CloseServiceHandle(scm);
    }
  }

private:
  bool started_ = false;
};

const auto* const kService = ::testing::AddGlobalTestEnvironment(new SchedulerService);

}  // namespace

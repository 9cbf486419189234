#include "frame/trace.h"

#include <windows.h>

#include <exception>
#include <mutex>
#include <new>

#include "frame/strings.h"

namespace vtl {

namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

TraceSink& Sink() {
  static TraceSink sink;
  return sink;
}

// Set while this thread is inside the sink.
thread_local bool t_inSink = false;

std::wstring Describe(const std::exception_ptr& caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const std::bad_alloc&) {
    return L"out of memory";
  } catch (const std::exception& e) {
    const std::string_view what = e.what();
    return IsValidUtf8(what) ? Utf8ToWide(what) : CodePageToWide(what, CP_ACP);
  } catch (...) {
    return L"unknown exception";  // thrown as something that is no std::exception
  }
}

}  // namespace

void Trace(std::wstring_view where, std::wstring_view what) noexcept { Trace(where, {}, what); }

void Trace(std::wstring_view where, std::wstring_view subject, std::wstring_view what) noexcept {
  try {
    std::wstring line = L"Vantrel: ";
    line.append(where).append(L": ");
    if (!subject.empty()) line.append(subject).append(L": ");
    line.append(what);
    ::OutputDebugStringW((line + L"\n").c_str());
    if (t_inSink) return;
    std::lock_guard<std::mutex> hold(SinkLock());
    if (!Sink()) return;
    t_inSink = true;
    Sink()(line);
    t_inSink = false;
  } catch (...) {
    // No memory for the line, or the sink failed: the fixed words still reach the debugger.
    t_inSink = false;
    ::OutputDebugStringW(L"Vantrel: a failure was absorbed; it could not be described\n");
  }
}

std::wstring CaughtText() noexcept {
  const std::exception_ptr caught = std::current_exception();
  if (!caught) return {};
  try {
    return Describe(caught);
  } catch (...) {
    // Not even the words fit in memory: the caller traces an empty description.
    ::OutputDebugStringW(L"Vantrel: no memory to describe a failure\n");
    return {};
  }
}

std::wstring TraceCaught(std::wstring_view where, std::wstring_view subject) noexcept {
  std::wstring what = CaughtText();
  Trace(where, subject, what);
  return what;
}

void SetTraceSink(TraceSink sink) {
  std::lock_guard<std::mutex> hold(SinkLock());
  Sink() = std::move(sink);
}

}  // namespace vtl

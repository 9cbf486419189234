/*
 * Tests the trace helpers. SetTraceSink installs a callback that receives each formatted line,
 * prefixed with "Vantrel: ", the part and, if given, the subject. TraceCaught names the exception
 * currently being handled and traces it. An empty sink stops delivery. Each test resets the sink
 * to {} before it ends, so no captured lambda outlives its locals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/trace.h"

using namespace vtl;

TEST(Trace, CaughtFailuresAreNamedAndReachTheSink) {
  EXPECT_EQ(CaughtText(), L"");  // nothing is being handled
  std::vector<std::wstring> lines;
  SetTraceSink([&](std::wstring_view line) { lines.emplace_back(line); });
  const struct {
    std::function<void()> fail;
    const wchar_t* words;
  } cases[] = {
      {[] { throw std::runtime_error("disk gone"); }, L"disk gone"},
      {[] { throw std::bad_alloc(); }, L"out of memory"},
      {[] { throw 42; }, L"unknown exception"},
  };
  for (const auto& c : cases) {
    try {
      c.fail();
    } catch (...) {
      // Called inside catch(...), it reads the exception in flight: runtime_error gives its what()
      // text, bad_alloc gives "out of memory", and anything else gives "unknown exception".
      EXPECT_EQ(TraceCaught(L"test", L"C:\\x"), c.words);
    }
  }
  Trace(L"test", L"no subject");
  SetTraceSink({});
  Trace(L"test", L"after the sink was taken away");
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"Vantrel: test: C:\\x: disk gone",
                                              L"Vantrel: test: C:\\x: out of memory",
                                              L"Vantrel: test: C:\\x: unknown exception",
                                              L"Vantrel: test: no subject"}));
}

// A run log that fails traces that failure, which must not come back into the log.
TEST(Trace, ASinkThatTracesDoesNotFeedItself) {
  int calls = 0;
  SetTraceSink([&](std::wstring_view) {
    ++calls;
    Trace(L"sink", L"failed to write");
  });
  Trace(L"test", L"once");
  Trace(L"test", L"twice");
  SetTraceSink({});
  // Two calls, not endless ones: a Trace made from inside the sink is not delivered back to it.
  EXPECT_EQ(calls, 2);
}

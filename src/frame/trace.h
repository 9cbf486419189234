#pragma once
// The program's own record of failures it absorbs. A failure that a routine catches so the
// program can go on is still written down: one line to the debugger's output
// (OutputDebugStringW: a debugger, DebugView, or Wine's "debugstr" channel) and, where the
// program keeps a run log, to that log too. Nothing here throws: it is called from catch
// blocks, often when memory has run out.
#include <functional>
#include <string>
#include <string_view>

namespace vtl {

// Writes "Vantrel: <where>: <what>".
void Trace(std::wstring_view where, std::wstring_view what) noexcept;
// Writes "Vantrel: <where>: <subject>: <what>" (the subject left out when empty), so a
// caller can name the file or item without building a string in its catch block.
void Trace(std::wstring_view where, std::wstring_view subject, std::wstring_view what) noexcept;

// The exception being handled, in words: what() of a std::exception, "out of memory" for
// std::bad_alloc, "unknown exception" for anything else; empty when not even those words
// can be made. Only meaningful inside a catch block.
std::wstring CaughtText() noexcept;

// Trace(where, subject, CaughtText()) inside a catch block; returns the words, for a
// caller that also tells the user or a run log.
std::wstring TraceCaught(std::wstring_view where, std::wstring_view subject = {}) noexcept;

// Every later line also goes to `sink` (the scheduler hands in its run log); an empty
// function ends that. A line that the sink itself traces reaches the debugger only, so a
// failing log cannot feed itself.
using TraceSink = std::function<void(std::wstring_view line)>;
void SetTraceSink(TraceSink sink);

}  // namespace vtl

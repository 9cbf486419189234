/*
 * Turns system error codes and removal-door outcomes into reasons the user reads, then gathers
 * leftovers into one message. ErrorReason takes known codes from the language file and others from
 * the system's own text. DoorReason names a failed check and a stop itself and passes everything
 * else to ErrorReason. LeftoversText lists a capped number of path-and-reason lines.
 */
#include "cleanup/leftovers.h"

#include "frame/language.h"
#include "frame/strings.h"

namespace vtl {

std::wstring ErrorReason(DWORD error) {
  const TLanguage& lang = Language();
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return lang.GetMessage(L"sReasonReadOnly");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return lang.GetMessage(L"sReasonInUse");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return lang.GetMessage(L"sReasonGone");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return lang.GetMessage(L"sReasonNameTaken");
    case ERROR_DIR_NOT_EMPTY:
      return lang.GetMessage(L"sReasonNotEmpty");
    case ERROR_INVALID_NAME:
      return lang.GetMessage(L"sReasonNotFullPath");
    case door::kErrorDriveRoot:
      return lang.GetMessage(L"sReasonDriveRoot");
    case door::kErrorProtected:
      return lang.GetMessage(L"sReasonProtected");
    case ERROR_CANT_ACCESS_FILE:
      return lang.GetMessage(L"sReasonLink");
    default:
      break;
  }
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
  // text, so LocalFree must release it; n is its length in characters, 0 on failure.
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out = n && text ? std::wstring(text, n) : std::wstring();
  if (text) ::LocalFree(text);
  // Trailing line breaks, spaces and periods are cut so the reason reads well after "path: "; a
  // text ending ".\r\n" loses all three.
  while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
    out.pop_back();
  // When there is no system text, the number itself is filled into sReasonOther.
  return out.empty() ? FormatText(lang.GetMessage(L"sReasonOther"), {std::to_wstring(error)}) : out;
}

std::wstring DoorReason(const door::Outcome& outcome) {
  const TLanguage& lang = Language();
  switch (outcome.refusal) {
    case door::Refusal::CheckFailed: return lang.GetMessage(L"sReasonCheckFailed");
    case door::Refusal::Cancelled: return lang.GetMessage(L"sReasonStopped");
    // Every other outcome is named through its code, so the door's refusal codes reach the cases
    // above.
    default: return ErrorReason(outcome.Code());
  }
}

std::wstring LeftoversText(const std::wstring& header, const std::vector<Leftover>& leftovers, size_t shown) {
  if (leftovers.empty()) return {};
  std::wstring text = header;
  // With 10 leftovers and shown 8 the text is the header, 8 lines, then sAndMore filled with 2;
  // shown 0 leaves the header and the count line.
  for (size_t i = 0; i < leftovers.size() && i < shown; ++i)
    text += L"\n" + leftovers[i].path + L": " + leftovers[i].reason;
  if (leftovers.size() > shown)
    text += L"\n" + FormatText(Language().GetMessage(L"sAndMore"), {std::to_wstring(leftovers.size() - shown)});
  return text;
}

}  // namespace vtl

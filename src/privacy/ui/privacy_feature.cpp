/*
 * Plugs the internet privacy cleaners and the registry cleaner into the main window. Constant
 * tables describe the pages, modes, back routes, hub buttons and targets, and the host reads them
 * through the span getters. Build must run before anything else: it keeps the host and creates the
 * cookie dialog and the registry pages. A pressed hub button dispatches to one of five cleaner
 * handlers, each of which hands a worker lambda to RunCleaner. RunCleaner runs the work on a
 * BackgroundJob behind the please-wait window, then reports the returned CleanerNote on the window
 * thread, where NoteOf and Joined build those notes.
 */
#include "privacy/ui/privacy_feature.h"

#include <shlobj.h>

#include <optional>

#include "cleanup/leftovers.h"

#include "frame/language.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/ui/waitforms.h"
#include "frame/ui/window.h"

namespace vtl {

namespace {

using namespace privacy_page;
using host_page::AdvancedFeatures;
using host_page::CleanMyComputer;
using host_page::CleanOptions;

constexpr PageDecl kPages[] = {
    {InternetPrivacy, L"sModInternetPrivacy", {}},
    {RegistryCleaner, L"", {}},
};

constexpr ModeDecl kModes[] = {
    {mdRegistryCleaner, L"sModRegistryCleaner"},
    {mdInternetPrivacy, L"sModInternetPrivacy"},
};

constexpr BackRoute kBack[] = {
    {InternetPrivacy, CleanMyComputer, {}},
    {RegistryCleaner, CleanOptions, {}},
    {CleanOptions, AdvancedFeatures, mdRegistryCleaner},
};

constexpr OptionsPage kOptionsPages[] = {RegistryOptions};

// Only the five InternetPrivacy buttons are handled by HubButtonPressed; btnInternetPrivacy and
// btnRegistryCleaner are routed through kTargets instead.
constexpr HubButton kButtons[] = {
    {L"btnInternetPrivacy", L"labInternetPrivacy", L"internet privacy.bmp", CleanMyComputer, 11,
     L"RoundedFlatSpeedButton12", L"::/Functions/Internet_Privacy.htm"},
    {L"btnRegistryCleaner", L"labRegistryCleaner", L"registry cleaner.bmp", AdvancedFeatures, 13,
     L"RoundedFlatSpeedButton13", L"::/Functions/Registry_Cleaner.htm"},
    {L"btnCleanInternetCache", L"labCleanInternetCache", L"cache.bmp", InternetPrivacy, 16,
     L"RoundedFlatSpeedButton15", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanInternetCookieFiles", L"labCleanInternetCookieFiles", L"cookies.bmp", InternetPrivacy, 17,
     L"RoundedFlatSpeedButton16", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanInternetRecentURL", L"labCleanInternetRecentURL", L"url.bmp", InternetPrivacy, 18,
     L"RoundedFlatSpeedButton17", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanInternetHistory", L"labCleanInternetHistory", L"history.bmp", InternetPrivacy, 19,
     L"RoundedFlatSpeedButton18", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanRecentDocuments", L"labCleanRecentDocuments", L"document.bmp", InternetPrivacy, 20,
     L"RoundedFlatSpeedButton19", L"::/Functions/Internet_Privacy.htm"},
};

// The registry cleaner leads to the shared CleanOptions page with its own options page shown
// inside it; internet privacy leads to its own page with no options page.
constexpr FeatureTarget kTargets[] = {
    {L"btnInternetPrivacy", mdInternetPrivacy, InternetPrivacy, std::nullopt},
    {L"btnRegistryCleaner", mdRegistryCleaner, CleanOptions, RegistryOptions},
};

}  // namespace

std::span<const PageDecl> PrivacyFeature::Pages() const { return kPages; }
std::span<const ModeDecl> PrivacyFeature::Modes() const { return kModes; }
std::span<const BackRoute> PrivacyFeature::BackRoutes() const { return kBack; }
std::span<const OptionsPage> PrivacyFeature::OptionsPages() const { return kOptionsPages; }
std::span<const HubButton> PrivacyFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> PrivacyFeature::Targets() const { return kTargets; }

void PrivacyFeature::Build(FeatureHost& host) {
  host_ = &host;
  cookies_.Create(host.Owner());
  registry_ = std::make_unique<RegistryCleanerPages>(host);
}

bool PrivacyFeature::HubButtonPressed(std::wstring_view button) {
  // Each cleaner runs when its picture or its link is clicked; they lead to no page.
  struct Cleaner { const wchar_t* button; void (PrivacyFeature::*click)(); };
  // Names are compared without case. A button not listed here returns false, so the host can
  // handle it some other way.
  static constexpr Cleaner kCleaners[] = {
      {L"btnCleanInternetCache", &PrivacyFeature::btnCleanInternetCacheClick},
      {L"btnCleanInternetCookieFiles", &PrivacyFeature::btnCleanInternetCookieFilesClick},
      {L"btnCleanInternetRecentURL", &PrivacyFeature::btnCleanInternetRecentURLClick},
      {L"btnCleanInternetHistory", &PrivacyFeature::btnCleanInternetHistoryClick},
      {L"btnCleanRecentDocuments", &PrivacyFeature::btnCleanRecentDocumentsClick},
  };
  for (const Cleaner& c : kCleaners)
    if (EqualsNoCase(button, c.button)) {
      (this->*c.click)();
      return true;
    }
  return false;
}

void PrivacyFeature::FeatureChosen(std::wstring_view button) {
  if (EqualsNoCase(button, L"btnRegistryCleaner")) registry_->btnRegistryCleanerClick();
}

// Only the CleanOptions page in registry cleaner mode is taken over, by starting the scan. Any
// other page or mode returns false and is left to the host.
bool PrivacyFeature::Next(Page current, ModeId mode) {
  if (!(current == CleanOptions) || mode != mdRegistryCleaner) return false;
  registry_->ScanRegistry();
  return true;
}

void PrivacyFeature::RunCleaner(const wchar_t* waitKey, const wchar_t* doneKey, const wchar_t* logArgument,
                                CleanerWork work) {
  // A second cleaner started while one runs is dropped without a wait window or a message.
  if (ui::BackgroundJob::StillRunning(job_)) return;
  // busy is shared so the completion lambda can hold it and release it explicitly once the wait
  // window has closed.
  auto busy = std::make_shared<BusyScope>(*host_);
  ui::TfrmPleaseWait& wait = host_->PleaseWait();
  wait.ShowPleaseWait(Language().GetMessage(waitKey), false);
  struct Run {
    CleanerNote note;
    std::optional<std::wstring> failure;
  };
  // run is written only by the worker and read only by the completion lambda, which runs after the
  // work ends.
  auto run = std::make_shared<Run>();
  job_ = ui::BackgroundJob::Start(
      [run, logArgument, work = std::move(work)](const ui::BackgroundJob::Context& job) {
        // Whatever the system answers, the window closes and the user hears the outcome.
        try {
          run->note = work(job);
        } catch (...) {
          // Any exception becomes failure text, so the completion still closes the wait window and
          // shows the error instead of the done message.
          run->failure = TraceCaught(L"privacy cleaner", logArgument);
        }
      },
      [this, run, busy, doneKey, logArgument, &wait]() mutable {
        wait.CloseWait();
        // The busy state ends before any message box below is shown.
        busy.reset();
        const TLanguage& lang = Language();
        if (run->failure) {
          ui::ShowStoppedAfterError(host_->Owner(), *run->failure);
          return;
        }
        const CleanerNote& note = run->note;
        if (note.cleaned) {
          ui::FlatShowMessage(host_->Owner(), lang.GetMessage(doneKey));
          // Only the first "%s" is replaced. For example, "Deleted %s" with "Internet Cache" logs
          // "Deleted Internet Cache"; a text without "%s" is logged unchanged.
          std::wstring line = lang.GetMessage(L"S_Log_Privacy_DeleteItem");
          const size_t at = line.find(L"%s");
          if (at != std::wstring::npos) line.replace(at, 2, logArgument);
          host_->AddActivityLine(line);
        }
        // The problem text is shown whether or not the cleaner counted as cleaned, so a refused
        // backup shows it with no done message.
        if (!note.problem.empty())
          ui::FlatMessageBox(host_->Owner(), ui::AppTitle(), note.problem, ui::bsOk, ui::iconExclamation);
      });
}

door::RegOptions PrivacyFeature::RegistryOptions(door::RegBackupBook& book, const WorkControl& work) const {
  // backupFolder may be empty here; NoteOf then names RegistryBackupFolder() in its message.
  return door::RegOptions{door::RegSource::PrivacyCleaner, &book, registry_->backupFolder, work};
}

PrivacyFeature::CleanerNote PrivacyFeature::NoteOf(const door::RegResult& r) const {
  const TLanguage& lang = Language();
  CleanerNote note;
  // On a refused backup it returns early, so no per-item outcomes are listed.
  if (r.overall.refusal == door::Refusal::NotSaved) {
    // Nothing went: the values are all still there, and the user is told why.
    note.cleaned = false;
    const std::wstring folder = registry_->backupFolder.empty() ? RegistryBackupFolder() : registry_->backupFolder;
    note.problem = FormatText(lang.GetMessage(L"RegistryBackupFailed"), {folder});
    return note;
  }
  std::vector<Leftover> stayed;
  // An overall failure with no items still gives one leftover, with an empty name and the overall
  // reason.
  if (!r.overall && r.items.empty()) stayed.push_back({L"", door::RegReasonText(r.overall)});
  // The loop is bounded by both sizes and lists only the items not gone, each with its own reason.
  for (size_t i = 0; i < r.items.size() && i < r.outcomes.size(); ++i)
    if (!door::RegResult::Gone(r.outcomes[i])) stayed.push_back({r.items[i].Text(), door::RegReasonText(r.outcomes[i])});
  if (!stayed.empty()) note.problem = LeftoversText(lang.GetMessage(L"sRegistryValuesStayed"), stayed);
  return note;
}

PrivacyFeature::CleanerNote PrivacyFeature::NoteOf(const FilesCleaned& files) {
  CleanerNote note;
  // cleaned follows files.reached; each left path is listed with its reason from DoorReason.
  note.cleaned = files.reached;
  std::vector<Leftover> stayed;
  for (const door::LeftItem& item : files.left) stayed.push_back({item.path, DoorReason(item.outcome)});
  note.problem = LeftoversText(Language().GetMessage(L"sPrivacyFilesStayed"), stayed);
  return note;
}

// A cleaner of two parts cleaned only when both did; the user reads what stayed of each.
PrivacyFeature::CleanerNote PrivacyFeature::Joined(CleanerNote first, const CleanerNote& second) {
  // For example, problems "A" and "B" join to "A\n\nB"; when the first is empty the result is just
  // "B".
  first.cleaned = first.cleaned && second.cleaned;
  if (!second.problem.empty()) first.problem += (first.problem.empty() ? L"" : L"\n\n") + second.problem;
  return first;
}

void PrivacyFeature::btnCleanInternetCacheClick() {
  RunCleaner(L"sCleaningInternetCache", L"InternetCacheCleaned", L"Internet Cache",
             [this, folder = GetSpecialFolder(CSIDL_INTERNET_CACHE)](const ui::BackgroundJob::Context& job) {
               const CacheCleanResult r = CleanInternetCache(folder, job.Work());
               // The counters are the window thread's.
               job.Post([this, r] {
                 host_->AddCleaned(6, static_cast<long long>(r.files), static_cast<long long>(r.bytes));
               });
               return NoteOf(r.folder);
             });
}

void PrivacyFeature::btnCleanInternetCookieFilesClick() {
  // Listing the cookies runs on the window thread, with the busy cursor shown until it returns.
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
  const std::vector<CookieFile> cookies = ListCookieFiles(GetSpecialFolder(CSIDL_COOKIES));
  ::SetCursor(previous);
  auto chosen = cookies_.Execute(cookies);
  if (!chosen) return;  // closed without deleting: no message, nothing logged
  RunCleaner(L"sCleaningInternetCookies", L"InternetCookiesCleaned", L"Internet Cookies",
             [chosen = std::move(*chosen)](const ui::BackgroundJob::Context&) {
               return NoteOf(DeleteCookieFiles(chosen));
             });
}

void PrivacyFeature::btnCleanInternetRecentURLClick() {
  RunCleaner(L"sCleaningRecentURLs", L"InternetRecentURLCleaned", L"Recent URLs",
             [this](const ui::BackgroundJob::Context& job) {
               // The backup book is built on the worker from the host's backup table, for each
               // run.
               door::RegBackupBook book(host_->Tables().RegistryBackups());
               return NoteOf(CleanTypedUrls(RegistryOptions(book, job.Work())));
             });
}

void PrivacyFeature::btnCleanInternetHistoryClick() {
  RunCleaner(L"sCleaningInternetHistory", L"InternetHistoryCleaned", L"Internet History",
             [folder = GetSpecialFolder(CSIDL_HISTORY)](const ui::BackgroundJob::Context&) {
               const HistoryCleanResult r = CleanHistory(folder);
               CleanerNote store;
               // A failed history store makes the note not cleaned. Joined with the folder's note,
               // the cleaner counts as cleaned only when both parts did.
               if (r.store == HistoryStore::Failed) {
                 store.cleaned = false;
                 store.problem = FormatText(Language().GetMessage(L"sHistoryStoreNotCleared"),
                                            {ErrorReason(static_cast<DWORD>(r.answer))});
               }
               return Joined(store, NoteOf(r.folder));
             });
}

void PrivacyFeature::btnCleanRecentDocumentsClick() {
  RunCleaner(L"sCleaningRecentDocuments", L"RecentDocumentsCleaned", L"Recent Documents",
             [this, folder = GetSpecialFolder(CSIDL_RECENT)](const ui::BackgroundJob::Context& job) {
               door::RegBackupBook book(host_->Tables().RegistryBackups());
               const RecentDocumentsResult r = CleanRecentDocuments(folder, RegistryOptions(book, job.Work()));
               // The registry values' note comes first, so its leftovers are shown before the
               // folder's.
               return Joined(NoteOf(r.values), NoteOf(r.folder));
             });
}

}  // namespace vtl

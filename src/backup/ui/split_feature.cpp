/*
 * Splits a file into numbered volumes and combines them back, on two pages of the host's window.
 * The constant tables declare the pages, modes, back routes, hub buttons and targets that the host
 * reads. The split page configures one shared TFileSplitter and runs it through RunWithProgress on
 * a background job. A successful split is appended to the host's Split table, which
 * FillCombineList reads into rows_ and into the combine list. Combine and delete act on the
 * selected row through its rows_ entry.
 */
#include "backup/ui/split_feature.h"

#include <climits>

#include "backup/ui/texts.h"
#include "cleanup/leftovers.h"
#include "frame/door.h"
#include "frame/format.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/gdi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/ui/spin.h"

namespace vtl {

using backup_ui::Message;
using backup_ui::Title;
using ui::UseFont;
using ui::ControlKind;

namespace {

using namespace split_page;
using host_page::AdvancedFeatures;

constexpr PageDecl kPages[] = {
    {SplitCombine, L"sModSplitCombine", {}},
    {SplitFiles, L"sModSplitFiles", {}},
    {UnsplitFiles, L"sModCombineFiles", {}},
};

constexpr ModeDecl kModes[] = {
    {mdSplitFiles, L"sModSplitFiles"},
    {mdCombineFiles, L"sModCombineFiles"},
};

// Back routes send the split and combine pages to the SplitCombine hub, and that hub to the
// advanced features page.
constexpr BackRoute kBack[] = {
    {SplitCombine, AdvancedFeatures, {}},
    {SplitFiles, SplitCombine, {}},
    {UnsplitFiles, SplitCombine, {}},
};

// The split-and-combine button sits on the advanced features page; the split and combine buttons
// sit on the SplitCombine page and share one help topic.
constexpr HubButton kButtons[] = {
    {L"btnSplitCombineFiles", L"labSplitCombineFiles", L"split and combine.bmp", AdvancedFeatures, 15,
     nullptr, nullptr},
    {L"btnSplitFiles", L"labSplitFiles", L"split.bmp", SplitCombine, 21,
     L"RoundedFlatSpeedButton20", L"::/Functions/Split_and_Combine_Files.htm"},
    {L"btnCombineFiles", L"labCombineFiles", L"combine.bmp", SplitCombine, 22,
     L"RoundedFlatSpeedButton21", L"::/Functions/Split_and_Combine_Files.htm"},
};

// Each target maps a button to the mode and page it opens; the hub button opens its page without
// setting a mode.
constexpr FeatureTarget kTargets[] = {
    {L"btnSplitCombineFiles", std::nullopt, SplitCombine, std::nullopt},
    {L"btnSplitFiles", mdSplitFiles, SplitFiles, std::nullopt},
    {L"btnCombineFiles", mdCombineFiles, UnsplitFiles, std::nullopt},
};

// Columns of the combine list.
enum { colName, colFolder, colDate, colVolumes };

std::wstring Caption(const wchar_t* section) { return Language().GetText(section, L"Caption"); }

bool Ask(HWND owner, const std::wstring& text) {
  return ui::FlatMessageBox(owner, Title(), text, ui::bsYesNo, ui::iconQuestion) == ui::mrYes;
}

// Keeps the trailing backslash, or returns empty when the path has none: "C:\a\b.txt" gives
// "C:\a\", and NameOf strips exactly that prefix to leave "b.txt".
std::wstring FolderOf(const std::wstring& path) {
  const size_t sep = path.find_last_of(L'\\');
  return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

std::wstring NameOf(const std::wstring& path) { return path.substr(FolderOf(path).size()); }

// True only for an existing non-directory, so a folder of that name counts as absent.
bool FileExists(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Any error not listed here falls back to the write-failed text; OverwriteRefused never reaches
// this, because ShowFailure returns first.
const wchar_t* ErrorKey(SplitError e) {
  switch (e) {
    case SplitError::InputMissing: return L"sSplitInputMissing";
    case SplitError::SizeRefused: return L"sSplitSizeRefused";
    case SplitError::TooManyVolumes: return L"sSplitTooManyVolumes";
    case SplitError::OverlapsInput: return L"sSplitOverlapsInput";
    case SplitError::NotASplitFile: return L"sSplitNotASplitFile";
    case SplitError::MissingVolume: return L"sSplitMissingVolume";
    case SplitError::ReadFailed: return L"sSplitReadFailed";
    default: return L"sSplitWriteFailed";
  }
}

}  // namespace

std::span<const PageDecl> SplitFeature::Pages() const { return kPages; }
std::span<const ModeDecl> SplitFeature::Modes() const { return kModes; }
std::span<const BackRoute> SplitFeature::BackRoutes() const { return kBack; }
std::span<const HubButton> SplitFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> SplitFeature::Targets() const { return kTargets; }

void SplitFeature::Build(FeatureHost& host) {
  host_ = &host;
  // The need-disk handler is installed once here; RunWithProgress saves it and wraps it for each
  // run, then puts it back.
  splitter_.OnNeedDisk = [this](uint16_t id, uint16_t count, bool& cont) { FileSplitterNeedDisk(id, count, cont); };
  BuildSplitPage();
  BuildCombinePage();
}

void SplitFeature::BuildSplitPage() {
  HWND page = host_->PageHandle(SplitFiles);
  ui::ControlSet& controls = host_->Controls();
  auto label = [&](const wchar_t* name, int y) {
    UseFont(controls.Add({.kind = ControlKind::Label, .name = name, .parent = page, .x = 16, .y = y,
                          .w = 420, .h = 18, .text = Caption(name), .style = SS_NOPREFIX}).hwnd,
            ui::UiBoldFont());
  };
  auto edit = [&](const wchar_t* name, int y, int w, DWORD style = 0) {
    HWND e = controls.Add({.kind = ControlKind::Edit, .name = name, .parent = page, .x = 16, .y = y,
                           .w = w, .h = 23, .style = style, .exStyle = WS_EX_CLIENTEDGE}).hwnd;
    UseFont(e, ui::UiFont());
    return e;
  };
  label(L"labSplitFilesFileToSplit", 12);
  edSplitFilesFileToSplit_ = edit(L"edSplitFilesFileToSplit", 34, 441);
  ui::SetGlyph(ui::AddButton(controls, L"btnSplitFilesFileToSplitBrowse", page, 463, 32, 94,
                [this] { btnSplitFilesFileToSplitBrowseClick(); }),
               ui::kGlyphOpenFolder);

  label(L"labSplitFilesVolumeSize", 72);
  edSplitFilesVolumeSize_ = edit(L"edSplitFilesVolumeSize", 94, 120, ES_RIGHT);
  ui::SetText(edSplitFilesVolumeSize_, std::to_wstring(kDefaultVolumeSize));
  // The arrows range from 0 to INT_MAX, but the split reads the edit's text as a 64-bit number,
  // not the arrow position.
  HWND arrows = ui::AddWholeNumberArrows(controls, L"edSplitFilesVolumeSize", edSplitFilesVolumeSize_, 0, 0x7FFFFFFF);
  ::SendMessageW(arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(kDefaultVolumeSize));
  auto& units = controls.Add({.kind = ControlKind::ComboBox, .name = L"cmbSplitFilesSizeUM",
                              .parent = page, .x = 150, .y = 94, .w = 90, .h = 200});
  cmbSplitFilesSizeUM_ = units.hwnd;
  UseFont(cmbSplitFilesSizeUM_, ui::UiFont());
  const std::wstring bytes = Language().GetMessage(L"sBytes");
  // The item order must match kUnits in btnSplitFilesSplitClick: index 0 is bytes, 1 is KB, 2 is
  // MB, 3 is GB.
  for (const wchar_t* u : {bytes.c_str(), L"KB", L"MB", L"GB"})
    ::SendMessageW(cmbSplitFilesSizeUM_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
  ::SendMessageW(cmbSplitFilesSizeUM_, CB_SETCURSEL, 0, 0);

  label(L"labSplitFilesDestination", 132);
  edSplitFilesDestination_ = edit(L"edSplitFilesDestination", 154, 441);
  ui::SetGlyph(ui::AddButton(controls, L"edSplitFilesDestinationBrowse", page, 463, 152, 94,
                [this] { edSplitFilesDestinationBrowseClick(); }),
               ui::kGlyphOpenFolder);

  auto check = [&](const wchar_t* name, int y) {
    HWND c = controls.Add({.kind = ControlKind::CheckBox, .name = name, .parent = page, .x = 16,
                           .y = y, .w = 440, .h = 22, .text = Caption(name)}).hwnd;
    UseFont(c, ui::UiFont());
    return c;
  };
  chkSplitFilesDeleteFile_ = check(L"chkSplitFilesDeleteFile", 196);
  chkVariableSize_ = check(L"chkVariableSize", 222);
  ui::SetGlyph(ui::AddButton(controls, L"btnSplitFilesSplit", page, 447, 332, 110, [this] { btnSplitFilesSplitClick(); }), ui::kGlyphRun);
}

void SplitFeature::BuildCombinePage() {
  HWND page = host_->PageHandle(UnsplitFiles);
  ui::ControlSet& controls = host_->Controls();
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvUnSplitFiles",
                             .parent = page, .x = 16, .y = 8, .w = 541, .h = 250,
                             .style = LVS_SINGLESEL | LVS_SHOWSELALWAYS});
  lvUnSplitFiles_ = list.hwnd;
  ui::PrepareListView(lvUnSplitFiles_, true);
  // Ticking a row's check box selects that row, so combine and delete, which read the selection,
  // act on it. A newly selected row puts the folder of its original file into the destination
  // edit; the index is checked against rows_ first.
  list.onNotify = [this](NMHDR* hdr) -> LRESULT {
    int row = -1;
    if (ui::IsCheckChange(hdr, &row)) {
      ui::SelectRow(lvUnSplitFiles_, row);
    } else if (hdr->code == LVN_ITEMCHANGED) {
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
      if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
        if (nm->iItem >= 0 && static_cast<size_t>(nm->iItem) < rows_.size())
          ui::SetText(edUnsplitFilesDestination_, FolderOf(rows_[nm->iItem].original));
    }
    return 0;
  };
  UseFont(controls.Add({.kind = ControlKind::Label, .name = L"labUnsplitFilesDestination",
                        .parent = page, .x = 16, .y = 268, .w = 420, .h = 18,
                        .text = Caption(L"labUnsplitFilesDestination"), .style = SS_NOPREFIX})
              .hwnd,
          ui::UiBoldFont());
  edUnsplitFilesDestination_ =
      controls.Add({.kind = ControlKind::Edit, .name = L"edUnsplitFilesDestination", .parent = page,
                    .x = 16, .y = 290, .w = 441, .h = 23, .exStyle = WS_EX_CLIENTEDGE}).hwnd;
  UseFont(edUnsplitFilesDestination_, ui::UiFont());
  ui::SetGlyph(ui::AddButton(controls, L"btnUnSplitFilesBrowse", page, 463, 288, 94, [this] { btnUnSplitFilesBrowseClick(); }), ui::kGlyphOpenFolder);
  ui::SetGlyph(ui::AddButton(controls, L"btnUnsplitFilesDelete", page, 16, 332, 130, [this] { btnUnsplitFilesDeleteClick(); }), ui::kGlyphDelete);
  ui::SetGlyph(ui::AddButton(controls, L"btnUnsplitFilesCombine", page, 447, 332, 110, [this] { btnUnsplitFilesCombineClick(); }), ui::kGlyphRun);
}

void SplitFeature::FeatureChosen(std::wstring_view button) {
  // The list is reread from the table each time the combine button is chosen, so splits made since
  // the last visit appear.
  if (EqualsNoCase(button, L"btnCombineFiles")) FillCombineList();
}

void SplitFeature::FillCombineList() {
  const TLanguage& lang = Language();
  // Two splits of one file differ only in where their volumes are (the date is the day
  // alone), so the first volume is shown too.
  ui::SetColumns(lvUnSplitFiles_, {{lang.GetText(L"lvUnSplitFilesColumnName1", L"Caption"), 120},
                                   {lang.GetText(L"lvUnSplitFilesColumnName2", L"Caption"), 160},
                                   {lang.GetText(L"lvUnSplitFilesColumnName3", L"Caption"), 80},
                                   {lang.GetText(L"lvUnSplitFilesColumnName4", L"Caption"), 170}});
  ui::ListUpdate update(lvUnSplitFiles_);
  rows_.clear();
  ui::ClearRows(lvUnSplitFiles_);
  for (const Record& r : host_->Tables().Split().ReadAll()) {
    // The row keeps its record's id, not its place in the table: places shift when an
    // earlier row is forgotten.
    rows_.push_back({r.RowId, r.Get(L"OriginalFileName"), r.Get(L"NewFileName")});
    const std::wstring& original = rows_.back().original;
    const auto date = r.GetDateTime(L"Date");
    const int row = ui::AddRow(lvUnSplitFiles_, NameOf(original));
    ui::SetCell(lvUnSplitFiles_, row, colFolder, FolderOf(original));
    // A record without a date shows an empty cell.
    ui::SetCell(lvUnSplitFiles_, row, colDate, date ? DateTimeText(SystemTimeToDate(*date)) : L"");
    ui::SetCell(lvUnSplitFiles_, row, colVolumes, rows_.back().firstVolume);
  }
}

void SplitFeature::btnSplitFilesFileToSplitBrowseClick() {
  ui::FileDialogArgs args;
  args.filter = L"Any File(*.*)|*.*";
  args.defaultExt = L"*.*";
  const auto files = ui::Prompts().PickFiles(host_->Owner(), args);
  if (files.empty()) return;
  ui::SetText(edSplitFilesFileToSplit_, files.front());
  // The split destination follows the chosen file's folder until the user changes it.
  ui::SetText(edSplitFilesDestination_, FolderOf(files.front()));
}

void SplitFeature::edSplitFilesDestinationBrowseClick() {
  if (auto folder = ui::PickFolder(host_->Owner(), Language().GetText(L"SelectFolder", L"Caption")))
    ui::SetText(edSplitFilesDestination_, *folder);
}

void SplitFeature::btnUnSplitFilesBrowseClick() {
  if (auto folder = ui::PickFolder(host_->Owner(), Language().GetText(L"SelectFolder", L"Caption")))
    ui::SetText(edUnsplitFilesDestination_, *folder);
}

void SplitFeature::RunWithProgress(const std::wstring& fileText, SplitResult (TFileSplitter::*op)(),
                                   std::function<void(const SplitResult&)> then) {
  // Only one job runs at a time: a click while one is running is ignored without a message.
  if (ui::BackgroundJob::StillRunning(job_)) return;
  ui::TfrmProgress& progress = host_->Progress();
  progress.SetFileText(fileText);
  progress.SetAnimationVisible(false);
  progress.SetCancelVisible(false);  // the work cannot be stopped half-way
  progress.SetMax(100);
  progress.SetPosition(0);
  progress.ShowProgress(host_->Owner());
  // busy is shared into the end callback and released there, so the scope lasts until the job has
  // ended, not until this method returns.
  auto busy = std::make_shared<BusyScope>(*host_);
  struct Run {
    SplitResult result;
    std::wstring failure;  // an unexpected one, as traced
  };
  auto run = std::make_shared<Run>();
  job_ = ui::BackgroundJob::Start(
      [this, op, run, &progress](const ui::BackgroundJob::Context& job) {
        // The splitter works on the worker; its questions are asked on the window thread
        // (the worker waits for the answer) and its progress is posted there.
        ui::PostedProgress shown(job, progress);
        // Copies of the current handlers are taken so that the wrappers can call them and so that
        // they can be restored after the run. The wrappers capture these worker-side locals by
        // reference, so every wrapper is replaced before this lambda returns.
        const auto needDisk = splitter_.OnNeedDisk;
        const auto confirm = splitter_.OnConfirmOverwrite;
        splitter_.OnProgress = [&shown](uint16_t percent) { shown.SetPosition(percent); };
        splitter_.OnNeedDisk = [&job, &needDisk](uint16_t id, uint16_t count, bool& cont) {
          if (needDisk) job.Ask([&] { needDisk(id, count, cont); });
        };
        // Without a confirm handler, none is installed, so the splitter runs with the same empty
        // callback it already had.
        if (confirm)
          splitter_.OnConfirmOverwrite = [&job, &confirm] {
            bool yes = false;
            job.Ask([&] { yes = confirm(); });
            return yes;
          };
        try {
          run->result = (splitter_.*op)();
        } catch (...) {
          // An exception is turned into traced text; the end callback then shows that text and
          // does not call then.
          run->failure = TraceCaught(L"split");
        }
        splitter_.OnProgress = nullptr;
        splitter_.OnNeedDisk = needDisk;
        splitter_.OnConfirmOverwrite = confirm;
      },
      [this, run, busy, then = std::move(then), &progress]() mutable {
        // On the window thread after the worker: progress is closed and busy released before any
        // message box or then runs.
        progress.CloseProgress();
        busy.reset();
        if (!run->failure.empty()) ui::ShowStoppedAfterError(host_->Owner(), run->failure);
        else if (then) then(run->result);
      });
}

void SplitFeature::ShowFailure(const wchar_t* whatKey, const SplitResult& r) {
  if (r.error == SplitError::OverwriteRefused) return;  // the user said no
  std::wstring text = Message(whatKey) + L"\r\n\r\n" + Message(ErrorKey(r.error), r.path);
  // A nonzero code adds the system's reason text in parentheses after the message.
  if (r.code) text += L" (" + ErrorReason(static_cast<DWORD>(r.code)) + L")";
  ui::FlatMessageBox(host_->Owner(), Title(), text, ui::bsOk, ui::iconExclamation);
}

void SplitFeature::btnSplitFilesSplitClick() {
  // Multipliers indexed by the unit combo: KB is 1024 bytes, MB is 1048576, and GB is 1073741824.
  static constexpr long long kUnits[] = {1, 1LL << 10, 1LL << 20, 1LL << 30};
  long long count = 0;
  const LRESULT unit = ::SendMessageW(cmbSplitFilesSizeUM_, CB_GETCURSEL, 0, 0);
  const std::wstring typed = ui::GetText(edSplitFilesVolumeSize_);
  // Whatever is not a whole number is said, never replaced by the size of an earlier split.
  if (!TryParseInt64(typed, count)) {
    ui::FlatMessageBox(host_->Owner(), Title(), Message(L"sSplitSizeNotNumber", typed), ui::bsOk, ui::iconExclamation);
    return;
  }
  // With no unit selected (CB_GETCURSEL returns -1), Size and BufferSize keep whatever values the
  // splitter already held.
  if (unit >= 0 && unit < 4) {
    // A size that does not fit 64 bits counts as refused, like one too small.
    const long long factor = kUnits[unit];
    // Example: 9000000000 with GB exceeds LLONG_MAX / 2^30 = 8589934591, so Size becomes 0, and
    // the splitter refuses that size.
    splitter_.Size = (count > 0 && count > LLONG_MAX / factor) ? 0 : count * factor;
    // BufferSize starts equal to Size; with variable sizes on, FileSplitterNeedDisk changes it for
    // each later volume.
    splitter_.BufferSize = splitter_.Size;
  }
  const bool deleteSource = ui::IsChecked(chkSplitFilesDeleteFile_);
  const std::wstring source = ui::GetText(edSplitFilesFileToSplit_);
  std::wstring destination = ui::GetText(edSplitFilesDestination_);
  // An empty destination puts the volumes beside the source file.
  if (destination.empty()) destination = FolderOf(source);
  splitter_.SetFileName(source);
  splitter_.SetSplitFileName(FirstVolumeName(destination, source));
  // Tag 1 turns on the per-volume size prompt in FileSplitterNeedDisk; combine sets it back to 0.
  splitter_.Tag = ui::IsChecked(chkVariableSize_) ? 1 : 0;
  // The overwrite question is set only for a split, and the end callback clears it when that
  // callback runs.
  splitter_.OnConfirmOverwrite = [this] { return Ask(host_->Owner(), Message(L"sSplitVolumesExist")); };
  RunWithProgress(NameOf(source), &TFileSplitter::Split, [this, deleteSource, source](const SplitResult& r) {
    splitter_.OnConfirmOverwrite = nullptr;
    if (!r) {
      ShowFailure(L"sSplitFailed", r);
      return;
    }
    // The source goes only after every volume was written.
    if (deleteSource) {
      if (const door::Outcome o = door::RemoveFile(source); !o)
        ui::FlatShowMessage(host_->Owner(), FormatText(Language().GetMessage(L"sSplitSourceKept"), {source, DoorReason(o)}));
    }
    SYSTEMTIME today;
    ::GetLocalTime(&today);
    // Only the day is stored: the time of day is zeroed, so two splits of one file on the same day
    // show the same date.
    today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
    // A split onto the volumes of an earlier one replaced them: that row describes them no more.
    vtl::Table& table = host_->Tables().Split();
    // Any record whose first volume name equals the new one, ignoring case, is deleted before the
    // new record is appended.
    for (const Record& row : table.ReadAll())
      if (EqualsNoCase(row.Get(L"NewFileName"), splitter_.SplitFileName())) table.Delete(row.RowId);
    Record row;
    row.SetDateTime(L"Date", today);
    row.Set(L"OriginalFileName", splitter_.FileName());
    row.Set(L"NewFileName", splitter_.SplitFileName());
    table.Append(row);
  });
}

// The splitter asks for the next volume through this handler, on the window thread via the
// RunWithProgress wrapper; with Tag 0 it returns at once. Otherwise it loops, offering the fixed
// Size as the default, until VolumeSizeAllowed accepts a number for this volume, which then
// becomes BufferSize. Text that is not a number, or a refused size, shows a message and asks
// again. Cancelling the prompt leaves BufferSize as it was. The count and cont arguments are
// ignored.
void SplitFeature::FileSplitterNeedDisk(uint16_t diskId, uint16_t, bool&) {
  if (splitter_.Tag == 0) return;
  for (;;) {
    std::wstring value = std::to_wstring(splitter_.Size);
    long long size = 0;
    if (!ui::FlatInputQuery(host_->Owner(), L"Split", Language().GetMessage(L"EnterSplitVolumeSize"), value, 0, 255))
      return;
    if (!TryParseInt64(value, size)) {
      ui::FlatMessageBox(host_->Owner(), Title(), Message(L"sSplitSizeNotNumber", value), ui::bsOk, ui::iconExclamation);
      continue;
    }
    if (splitter_.VolumeSizeAllowed(diskId, size)) {
      splitter_.BufferSize = size;
      return;
    }
    ui::FlatMessageBox(host_->Owner(), Title(), Message(L"sSplitSizeRefused"), ui::bsOk, ui::iconExclamation);
  }
}

void SplitFeature::btnUnsplitFilesCombineClick() {
  const int row = ui::SelectedRow(lvUnSplitFiles_);
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  // The output is the original file's name inside the chosen destination: "D:\out" with original
  // "C:\a\b.iso" gives "D:\out\b.iso".
  const std::wstring output =
      WithTrailingBackslash(ui::GetText(edUnsplitFilesDestination_)) + NameOf(rows_[row].original);
  const std::wstring first = rows_[row].firstVolume;
  // An existing output file is replaced only after the user answers Yes.
  if (FileExists(output) && !Ask(host_->Owner(), Message(L"sCombineOutputExists", output))) return;
  splitter_.SetFileName(output);
  splitter_.SetSplitFileName(first);
  // Tag 0 keeps the volume-size prompt off while combining.
  splitter_.Tag = 0;
  RunWithProgress(NameOf(first), &TFileSplitter::Combine, [this](const SplitResult& r) {
    if (!r) {
      ShowFailure(L"sCombineFailed", r);
      return;
    }
    ui::FlatShowMessage(host_->Owner(), Language().GetMessage(L"CombineUnSplitFileOK"));
  });
}

void SplitFeature::btnUnsplitFilesDeleteClick() {
  const int row = ui::SelectedRow(lvUnSplitFiles_);
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  // The record is deleted by its id, then the same index is erased from rows_ and from the list so
  // the two stay aligned; only the record is removed, and no volume file is deleted here.
  host_->Tables().Split().Delete(rows_[row].rowId);
  rows_.erase(rows_.begin() + row);
  ui::DeleteRow(lvUnSplitFiles_, row);
  ui::FlatShowMessage(host_->Owner(), Language().GetMessage(L"RemoveUnSplitFileOK"));
}

}  // namespace vtl

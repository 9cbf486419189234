/*
 * Builds the host's route table and carries out the lookups on `Routes`. `Add` appends pages,
 * Modes and Back routes in the order given, rejecting a nameless or repeated page or Mode. The
 * lookups scan those vectors linearly. The order pages are added in is the notebook order that
 * `IndexOf` reports. `Back` looks only at routes from the current page and prefers one bound to
 * the current Mode over an unbound one.
 */
#include "frame/navigation.h"

#include <stdexcept>

#include "frame/strings.h"

namespace vtl {

namespace {

using namespace host_page;

// An empty title key means the page shows the current Mode's title. `{}` keeps the `NavButtons`
// defaults: Back shown, Next hidden.
constexpr PageDecl kHostPages[] = {
    {MainForm, L"", {false, false}},
    {CleanMyComputer, L"sModCleanMyComputer", {}},
    {CleanOptions, L"", {true, true}},
    {AdvancedFeatures, L"sModAdvancedFeatures", {}},
    {BackupRestore, L"sModBackupMyData", {}},
    {SystemConfiguration, L"sModSystemConfiguration", {}},
};

// `MainForm` routes to itself, so Back there still yields a step with `resetGroups` set.
constexpr BackRoute kHostRoutes[] = {
    {MainForm, MainForm, {}},
    {CleanMyComputer, MainForm, {}},
    {SystemConfiguration, MainForm, {}},
    {BackupRestore, MainForm, {}},
    {AdvancedFeatures, MainForm, {}},
};

}  // namespace

Routes HostRoutes() {
  Routes r;
  r.Add(kHostPages, kHostRoutes, {});
  return r;
}

void Routes::Add(std::span<const PageDecl> pages, std::span<const BackRoute> back,
                 std::span<const ModeDecl> modes) {
  for (const PageDecl& p : pages) {
    // The duplicate check covers pages from earlier `Add` calls too, since `Find` searches all of
    // `pages_`.
    if (p.page.Name().empty() || Find(p.page))
      throw std::logic_error("page declared twice or without a name: " + WideToUtf8(std::wstring(p.page.Name())));
    pages_.push_back(p);
  }
  for (const ModeDecl& m : modes) {
    // A Mode counts as already declared when a stored entry for it has a non-empty title key.
    if (m.mode == mdNone || !ModeTitleKey(m.mode).empty())
      throw std::logic_error("Mode declared twice: " + std::to_string(m.mode));
    modes_.push_back(m);
  }
  // Routes are stored in the order given, which `Back` relies on to choose among unbound routes.
  back_.insert(back_.end(), back.begin(), back.end());
}

std::optional<size_t> Routes::IndexOf(Page p) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].page == p) return i;
  return std::nullopt;
}

const PageDecl* Routes::Find(Page p) const {
  const auto i = IndexOf(p);
  return i ? &pages_[*i] : nullptr;
}

std::wstring_view Routes::ModeTitleKey(ModeId mode) const {
  for (const ModeDecl& m : modes_)
    if (m.mode == mode) return m.titleKey;
  return {};
}

BackStep Routes::Back(Page current, ModeId mode) const {
  const BackRoute* found = nullptr;
  // A route bound to the current Mode ends the search, while an unbound one is kept only if none
  // was found yet. With routes (X→B, none) then (X→A, mode 3), Mode 3 gives A and Mode 5 gives B.
  for (const BackRoute& r : back_) {
    if (!(r.from == current)) continue;
    if (r.mode && *r.mode == mode) {
      found = &r;
      break;
    }
    if (!r.mode && !found) found = &r;
  }
  if (!found) return {};
  return {found->to, found->to == host_page::MainForm};
}

}  // namespace vtl

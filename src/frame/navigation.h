#pragma once
// The main window's wizard rules as data: the pages of MainNotebook, the Modes, and where
// Back leads from each page. The host declares its hubs; every feature declares its own
// pages, Modes and Back routes, and the host only gathers them (Routes), so the window
// carries out decisions it does not know the contents of.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vtl {

// The Mode: which job the pages walked through serve (a scan of junk files, a remote
// backup…). Features number their own; mdNone is the host's (no job chosen).
using ModeId = std::uint8_t;
inline constexpr ModeId mdNone = 0;

// A page known by its name, which is also its component name and language section. Two
// keys are the same page when their names are.
template <class Tag>
class PageKey {
public:
  constexpr PageKey() = default;
  constexpr explicit PageKey(std::wstring_view name) : name_(name) {}
  constexpr std::wstring_view Name() const { return name_; }
  constexpr bool operator==(const PageKey& other) const { return name_ == other.name_; }

private:
  std::wstring_view name_;
};

// A page of MainNotebook.
using Page = PageKey<struct MainPageTag>;
// A page of the options notebook inside the shared options page.
using OptionsPage = PageKey<struct OptionsPageTag>;

// The host's own pages: the main menu, the four group hubs, and the options page that
// the scans of several features share (each adds its own options page inside it).
namespace host_page {
inline constexpr Page MainForm{L"MainForm"};
inline constexpr Page CleanMyComputer{L"CleanMyComputer"};
inline constexpr Page SystemConfiguration{L"SystemConfiguration"};
inline constexpr Page BackupRestore{L"BackupRestore"};
inline constexpr Page AdvancedFeatures{L"AdvancedFeatures"};
inline constexpr Page CleanOptions{L"CleanOptions"};
}  // namespace host_page

struct NavButtons {
  bool back = true;
  bool next = false;
};

struct PageDecl {
  Page page;
  std::wstring_view titleKey;  // message key of its fixed title; empty: the Mode's title
  NavButtons nav;
};

// Back from `from` leads to `to`; with a Mode, only while that Mode is set (such a route
// goes before one without). A page with no route keeps Back doing nothing.
struct BackRoute {
  Page from;
  Page to;
  std::optional<ModeId> mode;
};

struct ModeDecl {
  ModeId mode;
  std::wstring_view titleKey;
};

struct BackStep {
  std::optional<Page> target;  // nothing: Back does nothing on this page
  bool resetGroups = false;    // target is MainForm: Mode := mdNone, side-bar frames hidden
};

// Every declared page, Mode and route, in the order they were added.
class Routes {
public:
  // A page or Mode declared twice, or mdNone declared, is a fault of the program
  // (std::logic_error), caught by any test that builds the window.
  void Add(std::span<const PageDecl> pages, std::span<const BackRoute> back,
           std::span<const ModeDecl> modes);

  std::span<const PageDecl> Pages() const { return pages_; }
  // The place of a page in Pages(), which is its place in the notebook.
  std::optional<size_t> IndexOf(Page p) const;
  const PageDecl* Find(Page p) const;
  std::span<const ModeDecl> Modes() const { return modes_; }
  std::wstring_view ModeTitleKey(ModeId mode) const;  // empty for a Mode nobody declared
  std::span<const BackRoute> BackRoutes() const { return back_; }

  BackStep Back(Page current, ModeId mode) const;

private:
  std::vector<PageDecl> pages_;
  std::vector<BackRoute> back_;
  std::vector<ModeDecl> modes_;
};

// The host's own declarations, to which the features' are added: its pages, and Back from
// every hub to the main menu.
Routes HostRoutes();

}  // namespace vtl

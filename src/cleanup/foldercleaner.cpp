#include "cleanup/foldercleaner.h"

namespace vtl {

FolderCleanResult EmptyListedFolder(const std::wstring& folder, const WorkControl& work,
                                    const std::function<void(const std::wstring&)>& onRemoved) {
  FolderCleanResult result;
  // The folder as listed, never the current folder or drive that a partial text ("C:",
  // "C:\" with its backslash stripped again) would name: the door takes full paths only.
  door::EmptyOptions options;
  options.onRemoved = onRemoved;
  door::EmptyResult r = door::EmptyFolder(folder, options, work);
  result.outcome = r.outcome;
  result.files = r.removed;
  result.bytes = r.bytes;
  result.filesLeft = r.files - r.removed;
  result.stayed = std::move(r.left);
  return result;
}

}  // namespace vtl

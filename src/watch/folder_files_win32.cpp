#include "watch/folder_files_win32.h"

#include <windows.h>

#include "base/file_io_win32.h"
#include "base/handles_win32.h"
#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {
namespace {

TFolderEntry EntryFrom(std::string name, DWORD attributes) {
  return TFolderEntry{std::move(name), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                      (attributes & FILE_ATTRIBUTE_HIDDEN) != 0, (attributes & FILE_ATTRIBUTE_SYSTEM) != 0};
}

}  // namespace

TResult<std::vector<TFolderEntry>> ListFolder(const std::string& folder) {
  std::vector<TFolderEntry> entries;
  WIN32_FIND_DATAW data;
  TFindHandle find(FindFirstFileExW(ApiPath(JoinPath(folder, "*")).c_str(), FindExInfoBasic, &data,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find) {
    const TError error = LastSystemError();
    // An empty root folder lists nothing at all, not even "." and "..".
    if (error.code == ERROR_FILE_NOT_FOUND && IsFolder(folder)) return entries;
    return error;
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back(EntryFrom(Narrow(name), data.dwFileAttributes));
  } while (FindNextFileW(find.Get(), &data));
  if (const TError error = LastSystemError(); error.code != ERROR_NO_MORE_FILES) return error;
  return entries;
}

std::optional<TFolderEntry> ReadEntry(const std::string& folder, const std::string& name) {
  // A short name that the system makes has a "~" in it (LABEL~1.PAR); any other name is its
  // own long name, letter case aside, and costs no search (a search costs a millisecond under
  // Wine, its attributes a fraction of it).
  if (name.find('~') == std::string::npos) {
    const DWORD attributes = GetFileAttributesW(ApiPath(JoinPath(folder, name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return EntryFrom(name, attributes);
  }
  // A search for one name matches its long and its short name alike and gives the long one.
  if (name.find_first_of("*?") != std::string::npos) return std::nullopt;  // would be wildcards
  WIN32_FIND_DATAW data;
  TFindHandle find(FindFirstFileExW(ApiPath(JoinPath(folder, name)).c_str(), FindExInfoStandard, &data,
                                    FindExSearchNameMatch, nullptr, 0));
  if (!find) return std::nullopt;
  return EntryFrom(Narrow(data.cFileName), data.dwFileAttributes);
}

}  // namespace vantrelo

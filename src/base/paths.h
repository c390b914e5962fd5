// Paths on Windows (UTF-8, any length): their full and long forms, joining, and what a path names.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

// The absolute form of a path (taken from the current folder when relative, "/" turned into
// "\", "." and ".." resolved); empty when it cannot be formed.
std::wstring FullPath(const std::wstring& path);

// The absolute form of a folder's path without trailing separators (a drive's root keeps its
// own); empty when it cannot be formed.
std::string FullFolderPath(const std::string& folder);

// The path as the file functions take it: one whose full form is too long for the classic limit
// gets the \\?\ prefix (\\?\UNC\ for a network path), so long paths work like short ones.
std::wstring ApiPath(const std::string& path);

// A path as a person reads it: without the \\?\ (or \\?\UNC\) prefix of long paths.
std::string DisplayPath(std::wstring_view path);

// Whether two full paths name one place, as Windows compares names (the prefix of long paths
// and letter case aside).
bool SamePath(std::wstring_view a, std::wstring_view b);

// `folder` + "\" + `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// True when a file (not a folder) exists at `path`.
bool FileExists(const std::string& path);

// Whether `path` names an existing folder.
bool IsFolder(const std::string& path);

// Whether something (a file or a folder) has this path; an error other than "not found" counts
// as taken, so that nothing is ever put where something may be.
bool PathTaken(const std::string& path);

}  // namespace vantrelo

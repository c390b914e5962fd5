// Whole-file reads on Windows (UTF-8 paths, any length), patient with transient locks.
#pragma once

#include <functional>
#include <string>

namespace vantrelo {

// The absolute form of a path (taken from the current folder when relative, "/" turned into
// "\", "." and ".." resolved); empty when it cannot be formed.
std::wstring FullPath(const std::wstring& path);

// The path as the file functions take it: one whose full form is too long for the classic limit
// gets the \\?\ prefix (\\?\UNC\ for a network path), so long paths work like short ones.
std::wstring ApiPath(const std::string& path);

// Whether an error of a file function means that nothing has the name asked for.
bool IsMissingFileError(unsigned long error);

// Errors that a virus scanner, an indexer or a sync client causes while it holds a file for a
// moment (sharing and lock violations, and the access-denied and replace errors that follow from
// them): worth another try.
bool IsTransientFileError(unsigned long error);

// Runs `attempt` until it succeeds, fails with an error that is not transient, or about two
// seconds have passed, pausing a little longer after each failure. The last error is kept.
bool RetryTransient(const std::function<bool()>& attempt);

enum class TReadResult { Ok, NoFile, Failed };

// Reads the whole file into `bytes`. NoFile when nothing (or only a folder) has that name;
// Failed when the file exists but cannot be read (locked beyond the transient retries, no
// permission, out of memory).
TReadResult ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace vantrelo

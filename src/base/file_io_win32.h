// Whole-file reads and atomic whole-file replacement on Windows (UTF-8 paths, any length).
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

// The path as the file functions take it: one whose full form is too long for the classic limit
// gets the \\?\ prefix (\\?\UNC\ for a network path), so long paths work like short ones.
std::wstring ApiPath(const std::string& path);

enum class TReadResult { Ok, NoFile, Failed };

// Reads the whole file into `bytes`. NoFile when nothing (or only a folder) has that name;
// Failed when the file exists but cannot be read (locked, no permission, out of memory).
TReadResult ReadWholeFile(const std::string& path, std::string& bytes);

// Replaces the file's contents with `bytes`, or creates the file: the bytes go to a new file in
// the same folder, which is then swapped in, so the file always holds either its old or its new
// contents in full. An existing file keeps its attributes and security. False when the file is
// read-only, locked, a folder, or its folder cannot be written; the old file is then unchanged
// and no temporary file remains.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace vantrelo

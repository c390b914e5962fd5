// Real settings files in a temporary folder that stands for the executable's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_reader_win32.h"
#include "file_helpers.h"
#include "settings/settings.h"
#include "temp_folder.h"

namespace vantrelo {

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override { UseExecutable(Folder() / "vantrelo.exe"); }
  void TearDown() override {
    for (const std::wstring& f : immutable_) SetFolderImmutable(f, false);
  }

  fs::path Folder() const { return fs::path(Wide(folder_.Path())); }
  fs::path Ini() const { return Folder() / "vantrelo.ini"; }
  // The settings file of an executable at `exe`, which the routines under test then use.
  void UseExecutable(const fs::path& exe) { file_ = SettingsFileName(Narrow(exe.wstring())); }

  // Writes a file last written `ageSeconds` ago.
  static void WriteAged(const fs::path& p, const std::string& bytes, int ageSeconds) {
    WriteBytes(p, bytes);
    HANDLE h = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= static_cast<ULONGLONG>(ageSeconds) * 10000000;
    FILETIME written{t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
  }

  // Which version of the file at `path` is there now.
  static TFileStamp StampOf(const fs::path& path) {
    TFileReader reader;
    EXPECT_TRUE(reader.Open(Narrow(path.wstring()), TFileReader::TSharing::ReadWriteDelete));
    const TResult<TFileStamp> stamp = reader.Stamp();
    EXPECT_TRUE(stamp);
    return stamp ? stamp.Value() : TFileStamp{};
  }

  // Makes `folder` unwritable; false when this system offers no way to.
  bool Protect(const fs::path& folder) {
    if (!SetFolderImmutable(folder.wstring(), true)) return false;
    immutable_.push_back(folder.wstring());
    HANDLE probe = CreateFileW((folder / "probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return true;
    CloseHandle(probe);
    SetFolderImmutable(folder.wstring(), false);
    DeleteFileW((folder / "probe").c_str());
    return false;
  }

  TTempFolder folder_;
  std::string file_;  // the settings file under test
  std::vector<std::wstring> immutable_;
};

}  // namespace vantrelo

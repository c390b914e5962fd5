// The console twin's relay over real pipes: what the child writes arrives whole and in order, the
// relay ends when the child has ended and the pipe is drained (not when every writer has gone),
// and a target that stops taking bytes never leaves the child waiting on a full pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/handles_win32.h"
#include "twin/output_relay_win32.h"
#include "temp_folder.h"

namespace vantrelo {
namespace {

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) % 256);
  return s;
}

bool WriteAll(HANDLE h, const std::string& bytes, size_t chunk) {
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min(chunk, bytes.size() - at));
    if (!WriteFile(h, bytes.data() + at, n, &written, nullptr) || written != n) return false;
  }
  return true;
}

// A copy of a pipe's write end, as a child process holds the one it inherits.
TFileHandle Copy(HANDLE h) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return TFileHandle(copy ? copy : INVALID_HANDLE_VALUE);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(Wide(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RelayFixture : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(out.Create());
    ASSERT_TRUE(err.Create());
    childOut = Copy(out.ChildEnd());
    childErr = Copy(err.ChildEnd());
    out.CloseChildEnd();
    err.CloseChildEnd();
    ASSERT_TRUE(childOut.Valid() && childErr.Valid() && ended.Valid());
  }
  // The child lets go of its pipes and ends.
  void ChildEnds() {
    childOut.Reset();
    childErr.Reset();
    SetEvent(ended.Get());
  }
  // Relays into the files "out" and "err" until the child has ended.
  void RelayToFiles() {
    TFileHandle outFile = Target("out"), errFile = Target("err");
    TRelayTarget outTarget(outFile.Get()), errTarget(errFile.Get());
    RelayUntilEnd(ended.Get(), out, outTarget, err, errTarget);
  }
  TFileHandle Target(const std::string& name) {
    return TFileHandle(CreateFileW(Wide(folder.Path(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_ALWAYS, 0, nullptr));
  }
  TTempFolder folder;
  TOutputPipe out, err;
  TFileHandle childOut, childErr;
  TObjectHandle ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // stands in for the child's process
};

// Both streams many times what a pipe holds, written in turns by the child: each target gets its
// stream's bytes exactly.
TEST_F(RelayFixture, EachStreamArrivesWholeAtItsTarget) {
  const std::string a = Pattern(3 * 1024 * 1024 + 17, 1), b = Pattern(2 * 1024 * 1024 + 5, 2);
  bool wrote = false;
  std::jthread child([&] {
    wrote = true;
    for (size_t at = 0; wrote && (at < a.size() || at < b.size()); at += 4096) {
      if (at < a.size()) wrote = WriteAll(childOut.Get(), a.substr(at, 4096), 4096);
      if (wrote && at < b.size()) wrote = WriteAll(childErr.Get(), b.substr(at, 4096), 4096);
    }
    ChildEnds();
  });
  RelayToFiles();
  child.join();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(ReadFileBytes(folder.Path("out")), a);
  EXPECT_EQ(ReadFileBytes(folder.Path("err")), b);
}

// The child has ended, but a program it started holds its pipes: what the child wrote is relayed,
// and the relay does not wait for that program.
TEST_F(RelayFixture, AWriterThatOutlivesTheChildIsNotWaitedFor) {
  TFileHandle lingering = Copy(childOut.Get());
  ASSERT_TRUE(lingering.Valid());
  const std::string text = Pattern(200 * 1024, 3);
  std::jthread child([&] {
    WriteAll(childOut.Get(), text, 64 * 1024);
    WriteAll(childErr.Get(), "!", 1);
    ChildEnds();
  });
  RelayToFiles();
  child.join();
  EXPECT_EQ(ReadFileBytes(folder.Path("out")), text);
  EXPECT_EQ(ReadFileBytes(folder.Path("err")), "!");
}

// Standard output is a pipe whose reader has gone, standard error is missing: the relay goes on
// taking the child's output, so the child's writes never wait, and ends with the child.
TEST_F(RelayFixture, ATargetThatTakesNothingNeverBlocksTheChild) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  CloseHandle(readEnd);
  TFileHandle gone(writeEnd);
  bool wrote = false;
  std::jthread child([&] {
    wrote = WriteAll(childOut.Get(), Pattern(4 * 1024 * 1024, 4), 65536) &&
            WriteAll(childErr.Get(), Pattern(1024 * 1024, 5), 65536);
    ChildEnds();
  });
  TRelayTarget outTarget(gone.Get()), errTarget(nullptr);
  RelayUntilEnd(ended.Get(), out, outTarget, err, errTarget);
  child.join();
  EXPECT_TRUE(wrote);
}

}  // namespace
}  // namespace vantrelo

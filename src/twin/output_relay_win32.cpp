#include "twin/output_relay_win32.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {

namespace {

// As large as a pipe's buffer usually is: a burst goes through in few reads.
constexpr DWORD kPipeBuffer = 64 * 1024;
// Characters in one console write: consoles took at most 64 KB in one call once.
constexpr size_t kConsoleChunk = 8 * 1024;


std::wstring UniquePipeName() {
  static std::atomic<unsigned> counter{0};
  return L"\\\\.\\pipe\\Vantrelo.Output." + std::to_wstring(GetCurrentProcessId()) + L"." +
         std::to_wstring(++counter);
}

}  // namespace

// ---- TRelayTarget ----

TRelayTarget::TRelayTarget(HANDLE h) : handle_(IsUsable(h) ? h : nullptr) {
  DWORD mode = 0;
  console_ = handle_ && GetConsoleMode(handle_, &mode);
}

void TRelayTarget::Write(std::string_view bytes) {
  if (!handle_ || failed_) return;
  if (console_) {
    WriteCharacters(utf8_.Take(bytes));
    return;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min<size_t>(bytes.size(), kPipeBuffer));
    if (!WriteFile(handle_, bytes.data(), count, &written, nullptr) || written == 0) {
      failed_ = true;
      return;
    }
    bytes.remove_prefix(written);
  }
}

void TRelayTarget::Finish() {
  if (handle_ && !failed_ && console_) WriteCharacters(utf8_.Flush());
}

void TRelayTarget::WriteCharacters(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  size_t at = 0;
  while (at < wide.size()) {
    size_t n = std::min(kConsoleChunk, wide.size() - at);
    // A surrogate pair stays in one write.
    if (at + n < wide.size() && wide[at + n - 1] >= 0xD800 && wide[at + n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!WriteConsoleW(handle_, wide.data() + at, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
      failed_ = true;
      return;
    }
    at += written;
  }
}

// ---- TOutputPipe ----

TOutputPipe::~TOutputPipe() {
  if (reading_) {  // the buffer and the OVERLAPPED must outlive the read
    CancelIoEx(pipe_.Get(), &overlapped_);
    DWORD n = 0;
    GetOverlappedResult(pipe_.Get(), &overlapped_, &n, TRUE);
  }
}

TStatus TOutputPipe::Create() {
  const std::wstring name = UniquePipeName();
  // First instance only: a pipe of that name made by someone else is never ours. Local clients only.
  pipe_.Reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                               kPipeBuffer, kPipeBuffer, 0, nullptr));
  if (!pipe_) return LastSystemError();
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  // The child's end: synchronous, as a standard handle is expected to be.
  childEnd_.Reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inheritable, OPEN_EXISTING,
                              0, nullptr));
  if (!childEnd_) return LastSystemError();
  event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event_) return LastSystemError();
  overlapped_.hEvent = event_.Get();
  buffer_.resize(kPipeBuffer);
  open_ = true;
  return {};
}

bool TOutputPipe::StartRead() {
  if (ReadFile(pipe_.Get(), buffer_.data(), kPipeBuffer, nullptr, &overlapped_) || GetLastError() == ERROR_IO_PENDING) {
    reading_ = true;  // done at once or under way: GetOverlappedResult tells
    return true;
  }
  open_ = false;  // every writer has closed the pipe (or it failed)
  return false;
}

void TOutputPipe::Pump(TRelayTarget& target) {
  while (open_) {
    if (reading_) {
      DWORD n = 0;
      if (!GetOverlappedResult(pipe_.Get(), &overlapped_, &n, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return;
        reading_ = false;
        open_ = false;
        return;
      }
      reading_ = false;
      target.Write(std::string_view(buffer_.data(), n));
    }
    if (!StartRead()) return;
  }
}

void TOutputPipe::Drain(TRelayTarget& target) {
  Pump(target);
  if (reading_) {  // the read under way takes what came since, or nothing: cancelled
    CancelIoEx(pipe_.Get(), &overlapped_);
    DWORD n = 0;
    const bool got = GetOverlappedResult(pipe_.Get(), &overlapped_, &n, TRUE);
    reading_ = false;
    if (got) target.Write(std::string_view(buffer_.data(), n));
    else if (GetLastError() != ERROR_OPERATION_ABORTED) open_ = false;
  }
  while (open_) {
    DWORD waiting = 0;
    const bool peeked = PeekNamedPipe(pipe_.Get(), nullptr, 0, nullptr, &waiting, nullptr);
    if (peeked && waiting == 0) break;  // all taken; writers that remain are not waited for
    // Bytes are waiting, or every writer has gone: a read then gives what is left, or the end,
    // at once. Otherwise a read that has to wait is cancelled.
    if (!StartRead()) break;
    if (!peeked) CancelIoEx(pipe_.Get(), &overlapped_);
    DWORD n = 0;
    const bool got = GetOverlappedResult(pipe_.Get(), &overlapped_, &n, TRUE);
    reading_ = false;
    if (!got) break;
    target.Write(std::string_view(buffer_.data(), n));
  }
  open_ = false;
  target.Finish();
}

void RelayUntilEnd(HANDLE process, TOutputPipe& out, TRelayTarget& outTarget, TOutputPipe& err,
                   TRelayTarget& errTarget) {
  for (;;) {
    out.Pump(outTarget);
    err.Pump(errTarget);
    std::vector<HANDLE> waits;
    if (out.Open()) waits.push_back(out.ReadDone());
    if (err.Open()) waits.push_back(err.ReadDone());
    waits.push_back(process);
    const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + waits.size() - 1 || woke == WAIT_FAILED) break;
  }
  out.Drain(outTarget);
  err.Drain(errTarget);
}

}  // namespace vantrelo

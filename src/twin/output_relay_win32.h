// The console twin's relay of a child's output. vantrelo.exe, a GUI program, cannot use a console
// handle on Windows 8 and later (it is attached to no console), so the twin gives it pipes for
// its standard output and error and passes on what arrives, as it arrives: to a console as
// characters, to a file or a pipe as the same bytes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "base/handles_win32.h"
#include "base/result.h"
#include "twin/utf8_stream.h"

namespace vantrelo {

// Where one stream goes: one of our standard handles.
class TRelayTarget {
 public:
  // A console (its mode can be read) gets characters, anything else the bytes; a null or invalid
  // handle takes nothing.
  explicit TRelayTarget(HANDLE h);
  TRelayTarget(const TRelayTarget&) = delete;
  TRelayTarget& operator=(const TRelayTarget&) = delete;

  // Writes `bytes` (a console: up to the last whole UTF-8 sequence, the rest with the next).
  // After a failed write (a reader that went away) the rest is dropped: the relay goes on
  // reading, so that the child never waits on a full pipe.
  void Write(std::string_view bytes);
  // The end of the stream: the first bytes of a sequence that never came whole.
  void Finish();

 private:
  void WriteCharacters(const std::string& utf8);
  HANDLE handle_;
  bool console_ = false;
  bool failed_ = false;
  TUtf8Stream utf8_;
};

// One stream from the child: a named pipe, our end read with overlapped I/O so that one thread
// waits on both streams and the child's end at once, and can stop waiting.
class TOutputPipe {
 public:
  TOutputPipe() = default;
  TOutputPipe(const TOutputPipe&) = delete;
  TOutputPipe& operator=(const TOutputPipe&) = delete;
  ~TOutputPipe();

  // Makes the pipe: our end, and the child's end (write only, inheritable).
  TStatus Create();
  HANDLE ChildEnd() const { return childEnd_.Get(); }
  // Once the child has it: the pipe ends when every writer has closed it.
  void CloseChildEnd() { childEnd_.Reset(); }

  bool Open() const { return open_; }
  // Signalled when a read has completed.
  HANDLE ReadDone() const { return event_.Get(); }
  // Writes every completed read to `target` and starts the next, until one is under way or the
  // pipe has ended.
  void Pump(TRelayTarget& target);
  // After the child has ended: writes what is left in the pipe. Whatever the child wrote is
  // there by then; a writer still open elsewhere (a program the child started and gave its
  // handle) is not waited for.
  void Drain(TRelayTarget& target);

 private:
  bool StartRead();  // false at the end of the pipe
  TFileHandle pipe_;
  TFileHandle childEnd_;
  TObjectHandle event_;
  OVERLAPPED overlapped_ = {};
  bool open_ = false;
  bool reading_ = false;
  std::string buffer_;
};

// Relays `out` to `outTarget` and `err` to `errTarget` until `process` has ended, then what is
// left in them; each target is finished.
void RelayUntilEnd(HANDLE process, TOutputPipe& out, TRelayTarget& outTarget, TOutputPipe& err,
                   TRelayTarget& errTarget);

}  // namespace vantrelo

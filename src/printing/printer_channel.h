// Talking with a printer on a job's own connection: the questions before the job's first byte and
// after its last, and what the printer answers. The network sink is one such channel; a
// conversation (a status query of the printer's language) runs over it. Portable.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vantrelo {

class TPrinterChannel {
 public:
  virtual ~TPrinterChannel() = default;
  // Sends every byte of `bytes` after whatever was sent before; raises when the connection fails.
  virtual void Send(std::string_view bytes) = 0;
  // What the printer has sent since the last call, waiting up to `time` for something to come
  // (returning as soon as it does); empty when nothing came. Raises when the connection breaks.
  virtual std::string Receive(std::chrono::milliseconds time) = 0;
  // The printer has closed its side: nothing more comes.
  virtual bool Closed() const = 0;
  // The job's plain end: waits until the printer has every byte of it; raises when it has not.
  virtual void Finish() = 0;
};

// What is said on a job's connection besides the job.
class TJobConversation {
 public:
  virtual ~TJobConversation() = default;
  // Before the job's first byte; what it raises ends the print with nothing of the job sent.
  virtual void BeforeJob(TPrinterChannel& channel) = 0;
  // After the job's last byte, instead of the plain end: returns once the job is done; raises
  // ENotConfirmed only when the printer has the whole job but did not confirm it.
  virtual void AfterJob(TPrinterChannel& channel) = 0;
};

}  // namespace vantrelo

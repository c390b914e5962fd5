// A ZPL printer's side of a connection, scripted for the tests of a confirmation: it answers each
// ~HS and ~HQES a set time after the question (or never, or byte by byte), with what the script
// says for that question, on a clock that moves only when the one who asks waits.
#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "printing/printer_channel.h"

namespace vantrelo {

// A ~HS answer: three strings, as the ZPL programming guide lays them out.
struct THostFacts {
  unsigned formats = 0;
  bool partial = false;
  unsigned labels = 0;
  bool paperOut = false, paused = false, headUp = false, ribbonOut = false;
};
inline std::string HostAnswerOf(const THostFacts& f) {
  char s1[64], s2[64];
  std::snprintf(s1, sizeof s1, "030,%d,%d,1245,%03u,0,0,%d,000,0,0,0", f.paperOut, f.paused, f.formats, f.partial);
  std::snprintf(s2, sizeof s2, "001,0,%d,%d,1,2,6,0,%08u,1,000", f.headUp, f.ribbonOut, f.labels);
  return "\x02" + std::string(s1) + "\x03\r\n\x02" + s2 + "\x03\r\n\x02" "1234,0\x03\r\n";
}
inline std::string ExtendedAnswerOf(unsigned errors) {
  char line[64];
  std::snprintf(line, sizeof line, "   ERRORS:         %d 00000000 %08X\r\n", errors != 0, errors);
  return "\x02\r\n  PRINTER STATUS\r\n" + std::string(line) + "   WARNINGS:       0 00000000 00000000\r\n\x03\r\n";
}

// What the printer answers to a question: bytes, or nothing at all.
using TAnswerScript = std::function<std::optional<std::string>(int question)>;

// Every question and its answers, across connections.
struct TPrinterScript {
  TAnswerScript host = [](int) { return HostAnswerOf({}); };
  TAnswerScript extended = [](int) { return ExtendedAnswerOf(0); };
  std::chrono::milliseconds delay{5};  // from a question to its answer's first byte
  std::chrono::milliseconds perByte{0};  // then, between two bytes of an answer
  int hostAsked = 0, extendedAsked = 0;
};

class TScriptedPrinter final : public TPrinterChannel {
 public:
  TScriptedPrinter(TFakeClock& clock, TPrinterScript& script) : clock_(clock), script_(script) {}

  std::vector<std::string> sent;  // each Send, and "<job>" where a test says the job went
  bool closeAfterQuestions = false;  // the printer closes the connection on its first question
  bool finished = false;
  bool finishFails = false;

  void Send(std::string_view bytes) override {
    sent.emplace_back(bytes);
    for (std::size_t at = 0; (at = bytes.find('~', at)) != std::string_view::npos; ++at) {
      const bool extended = bytes.substr(at).starts_with("~HQES");
      if (!extended && !bytes.substr(at).starts_with("~HS")) continue;
      if (closeAfterQuestions) {
        closed_ = true;
        continue;
      }
      const std::optional<std::string> answer =
          extended ? script_.extended(script_.extendedAsked++) : script_.host(script_.hostAsked++);
      if (!answer) continue;
      // Answers come in the order of their questions, one after the other.
      auto when = std::max(clock_.now + script_.delay,
                           pending_.empty() ? clock_.now : pending_.back().first + std::chrono::milliseconds(1));
      for (char c : *answer) {
        pending_.emplace_back(when, std::string(1, c));
        when += script_.perByte;
      }
    }
  }
  std::string Receive(std::chrono::milliseconds time) override {
    if (pending_.empty() || pending_.front().first > clock_.now + time) {
      clock_.now += time;
      return {};
    }
    clock_.now = std::max(clock_.now, pending_.front().first);
    std::string came;
    while (!pending_.empty() && pending_.front().first <= clock_.now) {
      came += pending_.front().second;
      pending_.pop_front();
    }
    return came;
  }
  bool Closed() const override { return closed_ && pending_.empty(); }
  void Finish() override {
    finished = true;
    if (finishFails) throw std::runtime_error("The network printer did not take the whole job.");
  }

 private:
  TFakeClock& clock_;
  TPrinterScript& script_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> pending_;
  bool closed_ = false;
};

}  // namespace vantrelo

// The watcher of one hot folder (WatchFolder): the files in line, each claimed, printed from the
// claim's handle and put aside; files that could not be moved out of Printing\ kept and tried
// again; a stop from outside, told by its cause.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/handles_win32.h"
#include "base/stop_watch_win32.h"
#include "printing/confirm.h"
#include "watch/arrivals.h"
#include "watch/claim_win32.h"
#include "watch/folder_notifications_win32.h"
#include "watch/hot_folder.h"
#include "watch/printer_choice_win32.h"
#include "watch/retry_schedule.h"

namespace vantrelo {

class THotFolder {
 public:
  using TClock = std::chrono::steady_clock;

  THotFolder(TPrinter& printer, const THotFolderOptions& options);
  THotFolder(const THotFolder&) = delete;
  THotFolder& operator=(const THotFolder&) = delete;

  // Watches until stopped (Stop, the stop watch, --unwatch); gives the exit code.
  int Run();
  // Asks the watcher to stop; from any thread. The console's stop lets the file being printed
  // finish; the end of the Windows session stops its print at its next piece.
  void Stop(TStopCause cause);

 private:
  // A file that printed, or could not be printed, and could not be moved out of Printing\: held,
  // and tried again now and then; no other file is taken meanwhile.
  struct TLeft {
    TClaimedFile file;
    bool printed = false;
    std::string note;  // not printed: the note it goes to Failed\ with
    std::string why;   // why the last move failed
    int tries = 1;
    TClock::time_point nextTry{};
  };

  // A file whose whole job the printer has and has not confirmed (--confirm): held in Printing
  // and asked about again at the retry schedule's pace; no other file is taken meanwhile.
  struct TUnconfirmed {
    TClaimedFile file;
    TPrintTarget target;
    std::uint64_t sent = 0;
    int tries = 1;
    TClock::time_point nextTry{};
  };

  void Say(const std::string& line);
  bool StopAsked(HANDLE unwatch) const;
  void Recover();
  void Look();
  void TakeNotifications();
  bool FolderBlocked();
  void ProcessQueue(HANDLE unwatch);
  void HandleFile(std::uint64_t place, const THotFolderPrinter& choice);
  void Refused(TArrivals::TEntry& entry, const std::string& why);
  // Puts the file into Printed\ (saying `line`) or Failed\ (with `note` beside it, said too); one
  // that cannot be moved is kept, and no other file is taken meanwhile.
  void Printed(TClaimedFile& file, const std::string& line);
  void Failed(TClaimedFile& file, const std::string& note);
  void SetAside(TClaimedFile& file, bool printed, const std::string& line);
  TResult<std::string> PutAside(TClaimedFile& file, bool printed, const std::string& note);
  void KeepLeft(TClaimedFile& file, bool printed, const std::string& note, const std::string& why);
  void TryLeftAgain();
  void Hold(TClaimedFile& file, const TPrintTarget& target, std::uint64_t sent, const std::string& why);
  void AskAgain();
  void LeaveUnconfirmed(TClaimedFile& file, const std::string& why);
  void SayLeft();
  DWORD WaitTime() const;
  void ForcedStop();

  TPrinter& printer_;
  const THotFolderOptions& options_;
  TFolderSystem& system_;
  TWatchFolders folders_;
  TArrivals arrivals_;
  TWaitingPrinters waiting_;
  TFolderNotifications notes_;
  TObjectHandle stop_;  // set by Stop: the twin's stop, the end of the session
  TCancelToken cancel_;  // the print's: set at the end of the session
  std::atomic<bool> sessionEnd_{false};
  TClock::time_point nextLook_{};
  bool folderMissing_ = false;
  std::string inTheWay_;  // a file that takes the place of one of the folders; empty: none
  std::vector<TLeft> left_;
  // --confirm: the request of every print (its trace the current file's), and what ends its waits.
  std::optional<TConfirmRequest> confirm_;
  TConfirmTrace trace_;
  TCancelToken stopWaiting_;
  std::optional<TUnconfirmed> unconfirmed_;
  bool leftUnconfirmed_ = false;  // a stop ended a wait and left its file in Printing
  std::mutex sayMutex_;

  // The print under way, as the stop watch's thread sees it.
  std::mutex currentMutex_;
  TClaimedFile* current_ = nullptr;
  std::string currentReason_;
  bool forced_ = false;
};

}  // namespace vantrelo

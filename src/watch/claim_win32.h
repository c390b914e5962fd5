// A file's way through the hot folder on disk. It is claimed by moving it into Printing\ (a
// second watcher, here or on another PC, that loses the move skips the file), printed there, and
// put aside into Printed\ or, with a text file that says why, into Failed\. Nothing is ever
// replaced or deleted: a name already taken gets a number.
//
// The claimer holds the file open from before the move until it has left Printing\: others may
// read it but nobody may write it (a writer still busy with it makes the claim wait), and a
// watcher that starts meanwhile recovers only files in Printing\ that nobody holds. While it
// holds it, it also keeps a lock on one byte far beyond the file's end: of two watchers that
// hold the file at once, only the one with the lock moves it.
#pragma once

#include <functional>
#include <string>

#include "base/handles_win32.h"
#include "base/result.h"

namespace vantrelo {

// The hot folder (a full path) and its three folders, made when first needed.
struct TWatchFolders {
  std::string folder, printing, printed, failed;
  explicit TWatchFolders(const std::string& fullFolder);
};

// A file taken into Printing\, held open until it is put aside or back.
struct TClaimedFile {
  std::string name;  // its name in the hot folder
  std::string path;  // where it is now
  TFileHandle hold;
};

enum class TClaim {
  Taken,  // the file is in Printing\ and held
  Busy,   // another program has it open (still writing it, or holding it for a moment)
  Gone,   // it is no longer there (another watcher took it) or no longer a file to print
};

// Claims the file `name` of the hot folder; an error when it cannot be taken.
TResult<TClaim> ClaimFile(const TWatchFolders& folders, const std::string& name, TClaimedFile& file);

// Moves a claimed file into Printed\, or into Failed\ beside "<name>.txt" holding `message`, under
// a free name, and lets it go; gives the name it got. An error when it cannot be moved: it then
// stays where it is, still held.
TResult<std::string> PutAside(const TWatchFolders& folders, TClaimedFile& file, bool failed,
                              const std::string& message);

// Moves a claimed file that was not printed back into the hot folder, under its name or (when a
// new file has taken that) a free one, and lets it go; gives the name it got.
TResult<std::string> PutBack(const TWatchFolders& folders, TClaimedFile& file);

// At start: every file in Printing\ that nobody holds was being printed when a watcher stopped
// unexpectedly. Each is moved into Failed\ with `message` beside it and reported with its name
// there, or with why it could not be moved.
void RecoverInterrupted(const TWatchFolders& folders, const std::string& message,
                        const std::function<void(const std::string& name, const TResult<std::string>& given)>& report);

}  // namespace vantrelo

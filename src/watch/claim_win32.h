// A file's way through the hot folder on disk. It is claimed by moving it into Printing\ (a
// second watcher, here or on another PC, that loses the move skips the file), printed there from
// the handle the claim holds, and put aside into Printed\ or, with a text file that says why,
// into Failed\ (put_aside_win32.h). Nothing is ever replaced or deleted: a name already taken
// gets a number.
//
// The claimer holds the file open from before the move until it has left Printing\: others may
// read it but nobody may write it (a writer still busy with it makes the claim wait), and a
// watcher that starts meanwhile recovers only files in Printing\ that nobody holds. While it
// holds it, it also keeps a lock on one byte far beyond the file's end: of two watchers that
// hold the file at once, only the one with the lock moves it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/handles_win32.h"
#include "base/result.h"
#include "watch/folder_system_win32.h"
#include "watch/free_name.h"

namespace vantrelo {

// The hot folder (a full path) and its three folders, made when first needed.
struct TWatchFolders {
  std::string folder, printing, printed, failed;
  explicit TWatchFolders(const std::string& fullFolder);
};

// The first of Printing\, Printed\ and Failed\ whose place a file (not a folder) takes: while it
// is there that folder cannot be made. Empty when none is in the way.
std::string FolderInTheWay(const TWatchFolders& folders);

// A file taken into Printing\, held open until it is put aside or back.
struct TClaimedFile {
  std::string name;  // its name in the hot folder (what the lines say)
  std::string path;  // where it is now
  TFileHandle hold;
  bool moveByHandle = false;  // `hold` itself moves it (opened with delete access, shared with nobody)
  bool recorded = false;      // it has an outcome record in Printing\ (outcome_record.h)
};

enum class TClaim {
  Taken,  // the file is in Printing\ and held
  Busy,   // another program has it open (still writing it, or holding it for a moment)
  Gone,   // it is no longer there (another watcher took it) or no longer a file to print
};

// Claims the file `name` of the hot folder; an error, whose text says why, when it cannot be
// taken and waiting a moment will not change that: Windows refuses access to it (a permission,
// told from a sharing conflict), or it is a placeholder of a file stored online that could not be
// fetched (a placeholder is read whole before the move, so that the printer is never contacted for
// a file that cannot be read).
TResult<TClaim> ClaimFile(const TWatchFolders& folders, const std::string& name, TClaimedFile& file,
                          TFolderSystem& system = WindowsFolderSystem());

// Where a file goes: `folder` (made when missing) under `name`, or, when that is taken, a free
// numbered name (FreeName) of at most `maxUnits`; `alsoTaken` counts more names as taken (a note
// beside the file).
struct TFreePlace {
  const std::string& folder;
  const std::string& name;
  std::function<bool(const std::string&)> alsoTaken;
  std::size_t maxUnits = kMaxNameUnits;
};

// The one move to a free name of every file the hot folder takes or puts aside: `move` moves the
// file to a full path, replacing nothing; `stillThere` tells whether the file is still where it
// was. A name taken between the look and the move, and a folder removed meanwhile, are looked at
// again. Gives the name the file got.
TResult<std::string> MoveToFreeName(const TFreePlace& place, const std::function<TStatus(const std::string&)>& move,
                                    const std::function<bool()>& stillThere);

// Moves a claimed file to `target` (a full path), replacing nothing, and waits out a program that
// holds it for a moment (a virus scanner, an indexer).
TStatus MoveClaimed(const TClaimedFile& file, const std::string& target);

// Moves a claimed file that was not printed back into the hot folder, under its name or (when a
// new file has taken that) a free one, and lets it go; gives the name it got.
TResult<std::string> PutBack(const TWatchFolders& folders, TClaimedFile& file);

}  // namespace vantrelo

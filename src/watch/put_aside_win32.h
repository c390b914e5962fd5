// Putting a claimed file aside, once its print is over, and the recovery at start of the files a
// watcher left in Printing\ when it was killed. A file that could not be printed goes to
// Failed\ beside "<its name>.txt", its note (the name in Failed\ is shortened where the note's would be
// too long); the outcome records in Printing\ (outcome_record.h) let a later start finish what a
// killed watcher began: every file in Failed\ gets its note, and a file that printed whole goes to
// Printed\, also when it could not be moved there at once.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "watch/claim_win32.h"
#include "watch/folder_system_win32.h"

namespace vantrelo {

// Moves a printed file into Printed\ under a free name and lets it go; gives the name it got.
// When it cannot be moved, it stays in Printing\, still held, with a record that it printed (a
// later start puts it into Printed\), and the error says why.
TResult<std::string> PutAsidePrinted(const TWatchFolders& folders, TClaimedFile& file,
                                     TFolderSystem& system = WindowsFolderSystem());

// Moves a file that could not be printed into Failed\, beside "<name it got>.txt" holding `note`,
// and lets it go; gives the name it got. Its record (with the note and the name chosen) is written
// before the move and removed once the note is there. When it cannot be moved, it stays in
// Printing\, still held, with that record (a later start moves it with its note).
TResult<std::string> PutAsideFailed(const TWatchFolders& folders, TClaimedFile& file, const std::string& note,
                                    TFolderSystem& system = WindowsFolderSystem());

// What the recovery at start did with one file that a watcher had left in Printing\.
struct TRecovered {
  enum class TWas {
    Interrupted,  // it was being printed (or put aside) when the watcher stopped: it may have printed in part
    Failed,       // it could not be printed; its note was recorded
    Printed,      // it printed whole
  };
  std::string name;  // its name in Printing (the folder)
  TWas was = TWas::Interrupted;
  std::string note;                        // Interrupted and Failed: the note it got
  TResult<std::string> given{std::string()};  // its name in Printed\ or Failed\, or why it could not be moved
  TClaimedFile file;                       // not moved: still held (shared with nobody), to be tried again
};

// At start: every file in Printing\ that nobody holds was being printed or put aside when a
// watcher stopped unexpectedly. Each goes where its outcome record says (Printed\, or Failed\ with
// the recorded note), else to Failed\ with `interruptedNote`, and is reported. Records whose file
// has left Printing\ are finished (a missing note written) and removed.
void RecoverPrinting(const TWatchFolders& folders, const std::string& interruptedNote,
                     const std::function<void(TRecovered& recovered)>& report,
                     TFolderSystem& system = WindowsFolderSystem());

}  // namespace vantrelo

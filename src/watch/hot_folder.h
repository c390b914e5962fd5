// The hot folder: every file that lands in a folder is printed once, in the order the files
// arrived, to the printer the settings choose for it (or the -p printer), and then put aside into
// Printed\ or Failed\; also when Vantrelo is killed, a printer is off, or two PCs watch one share.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"

namespace vantrelo {

class TPrinter;
class TFolderSystem;
struct TConfirmRequest;

struct THotFolderOptions {
  std::string folder;           // as the user gave it
  std::string explicitPrinter;  // -p: every file goes there; empty: the settings choose for each file
  std::string settingsFile;
  std::function<void(const std::string& line)> say;  // one line on the console
  // The exit code when a stop cannot wait any longer for a print stuck in the spooler.
  int stoppedInPrintExitCode = 3;
  // The exit code of a stop that leaves files in Printing\ that could not be moved out.
  int leftInPrintingExitCode = 4;
  // --confirm: a file goes to Printed\ once the printer confirms it; one it has whole and has not
  // confirmed stays in Printing\ and is asked about again. None: as soon as the printer took it.
  const TConfirmRequest* confirm = nullptr;
  // The exit code of a stop that ends such a wait, leaving its file in Printing\.
  int unconfirmedExitCode = 6;
  // The file system (tests stand in for what Wine cannot show); none: Windows itself.
  TFolderSystem* system = nullptr;
};

// Whether `folder` can be watched: an existing folder (not a file) in which no file takes the
// place of Printing\, Printed\ or Failed\. The error says why not, in a sentence.
TStatus CheckWatchedFolder(const std::string& folder);

// Prints the files in the folder and every file that lands there later, until stopped: by the
// console twin (Ctrl+C, Ctrl+Break, its console closed), the end of the Windows session, or
// `--unwatch`. A stop from the console or `--unwatch` lets the file being printed finish; the end
// of the session stops its print at the next piece; each of them ends a wait for a confirmation.
// Ends with 0, nothing left in Printing\; with `leftInPrintingExitCode` after saying which files
// could not be moved out of it and why; or with `unconfirmedExitCode` after naming the file whose
// wait for a confirmation the stop ended (left in Printing\ as a crash leaves it).
int WatchFolder(TPrinter& printer, const THotFolderOptions& options);

// Tells the watchers of `folder` in this Windows session to stop and waits for them (bounded);
// returns the line to say, or an error when a watcher runs that this process may not stop.
TResult<std::string> UnwatchFolder(const std::string& folder);

}  // namespace vantrelo

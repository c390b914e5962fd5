/*
 * Builds the names by which a watcher and an --unwatch find each other, and words the outcome of
 * an --unwatch from its counts. A name joins folder key and slot with a dot, so key K in slot 3
 * gives "K.3" under each of the two prefixes.
 */
#include "watch/watcher_names.h"

#include "base/object_names.h"

namespace vantrelo {

std::string WatcherPresenceName(std::string_view folderKey, int slot) {
  return SessionObjectName("Watcher", std::string(folderKey) + "." + std::to_string(slot));
}

std::string WatcherStopName(std::string_view folderKey, int slot) {
  return SessionObjectName("Unwatch", std::string(folderKey) + "." + std::to_string(slot));
}

namespace {
std::string Watchers(int n) { return std::to_string(n) + (n == 1 ? " watcher" : " watchers"); }
}  // namespace

TResult<std::string> UnwatchLine(const std::string& folder, const TUnwatchResult& result) {
  std::string line;
  if (result.asked == 0 && result.refused == 0) return "No watcher of " + folder + " runs in this Windows session.";
  // With 3 asked and 1 stopped, the line says 2 are still finishing. When only refusals were
  // counted, neither branch runs and the line stays empty.
  if (result.asked > 0 && result.stopped == result.asked)
    line = "Stopped " + Watchers(result.asked) + " of " + folder + ".";
  else if (result.asked > 0)
    line = "Asked " + Watchers(result.asked) + " of " + folder + " to stop; " +
           std::to_string(result.asked - result.stopped) + " still finishing a print.";
  if (result.refused == 0) return line;
  // Started from a console run as administrator, or by another user: the watcher's objects are
  // not this console's to open.
  if (!line.empty()) line += " ";
  const bool one = result.refused == 1;
  line += (one ? "A watcher of " + folder + " runs" : Watchers(result.refused) + " of " + folder + " run") +
          " that this console may not stop: " + (one ? "it was" : "they were") +
          " started with other rights (a console run as administrator, or another user). Stop " +
          (one ? "it" : "them") + " from a console like the one that started " + (one ? "it." : "them.");
  // One refusal makes the whole result an error, even if other watchers stopped; the text still
  // opens with what those did.
  return TError{line};
}

}  // namespace vantrelo

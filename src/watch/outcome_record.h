// What became of a file in Printing\, written beside it before it leaves (a small text file of
// the hot folder's own), so that a watcher killed half-way leaves enough for the next start to
// finish the work: a file that printed whole goes to Printed\, never to Failed\ as "may have
// printed in part", and a file in Failed\ always gets its reason.
//
// A file that could not be printed has its record written before it is moved to Failed\ (with its
// name there and its note), and the note after the move; the record goes once the note is there.
// A file that printed gets a record only when it could not be moved to Printed\.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrelo {

struct TOutcomeRecord {
  std::string name;          // the file's name in Printing (its folder)
  // Which file it is (its index on its volume, which is the record's own), so that a record never
  // speaks for a later file of the same name.
  std::uint64_t index = 0;
  bool printed = false;      // printed whole; else it could not be printed, and:
  std::string target;        // its name in Failed\ (empty until one is chosen)
  std::string note;          // the text of its note

  bool operator==(const TOutcomeRecord&) const = default;
};

// The record's name beside the file: `key` is an id of the file's name (ObjectKey of its
// NameKey), so that the name of a record never grows with the file's. It begins with a "." (a
// hot folder never takes such a name).
std::string OutcomeRecordName(std::string_view key);

// Whether a name in Printing\ is a record's.
bool IsOutcomeRecordName(std::string_view name);

// The record as its file holds it (UTF-8 lines; the note counted, as it is), and back; nothing when
// the text is not a whole record (one cut short by a kill).
std::string FormatOutcomeRecord(const TOutcomeRecord& record);
std::optional<TOutcomeRecord> ParseOutcomeRecord(std::string_view text);

}  // namespace vantrelo

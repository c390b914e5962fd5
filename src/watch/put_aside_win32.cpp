#include "watch/put_aside_win32.h"

#include <windows.h>

#include <optional>
#include <set>
#include <vector>

#include "base/file_io_win32.h"
#include "base/names_win32.h"
#include "base/object_names.h"
#include "base/system_error.h"
#include "base/text.h"
#include "watch/folder_files_win32.h"
#include "watch/outcome_record.h"

namespace vantrelo {
namespace {

constexpr std::string_view kNoteExtension = ".txt";
// A record is a few hundred bytes; anything far larger is not one.
constexpr std::uint64_t kRecordLimit = 1 << 20;

std::string RecordPath(const TWatchFolders& folders, const std::string& printingName) {
  return JoinPath(folders.printing, OutcomeRecordName(ObjectKey(NameKey(printingName))));
}

// Writes a new file `path` with `text`; a file of that name already there counts as written (the
// same note, finished by a recovery meanwhile). A write that fails part-way leaves nothing.
TStatus WriteNew(const std::string& path, const std::string& text, DWORD disposition, DWORD attributes) {
  TFileHandle file(
      CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, attributes, nullptr));
  if (!file) {
    const TError error = LastSystemError();
    if (disposition == CREATE_NEW && IsExistsError(error.code)) return {};
    return error;
  }
  if (const TStatus written = WriteAll(file.Get(), text); !written) {
    file.Reset();
    DeleteFileW(ApiPath(path).c_str());
    return written;
  }
  return {};
}

TStatus WriteNote(const std::string& path, const std::string& note) {
  return WriteNew(path, note + "\r\n", CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

// A record replaces an earlier one of the same name (one cut short, or of a file long gone).
TStatus WriteRecord(const std::string& path, const TOutcomeRecord& record) {
  return WriteNew(path, FormatOutcomeRecord(record), CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
}

std::optional<TOutcomeRecord> ReadRecord(const std::string& path) {
  std::string text;
  if (ReadWholeFile(path, text, kRecordLimit).result != TReadResult::Ok) return std::nullopt;
  return ParseOutcomeRecord(text);
}

void RemoveRecord(const std::string& path) { DeleteFileW(ApiPath(path).c_str()); }

// The record of a claimed file: its name in Printing\ and which file it is.
TOutcomeRecord RecordOf(const TClaimedFile& file, TFolderSystem& system) {
  TOutcomeRecord record;
  record.name = ExtractFileName(file.path);
  if (const TResult<TFileFacts> facts = system.Describe(file.hold.Get()); facts) record.index = facts.Value().index;
  return record;
}

bool SameFile(const TOutcomeRecord& a, const TOutcomeRecord& b) {
  return NameKey(a.name) == NameKey(b.name) && a.index == b.index;
}

// A record whose file has left Printing\: the file went to Failed\ but its note may be missing.
void FinishRecord(const TWatchFolders& folders, const std::string& recordPath) {
  if (const std::optional<TOutcomeRecord> record = ReadRecord(recordPath); record && !record->printed &&
                                                                         !record->target.empty()) {
    const std::string target = JoinPath(folders.failed, record->target);
    if (FileExists(target) && !WriteNote(target + std::string(kNoteExtension), record->note)) return;
  }
  RemoveRecord(recordPath);
}

}  // namespace

TResult<std::string> PutAsidePrinted(const TWatchFolders& folders, TClaimedFile& file, TFolderSystem& system) {
  const std::string recordPath = RecordPath(folders, ExtractFileName(file.path));
  const TResult<std::string> given = MoveToFreeName(
      {folders.printed, file.name, {}}, [&](const std::string& target) { return MoveClaimed(file, target); },
      [&] { return PathTaken(file.path); });
  if (given) {
    file.path = JoinPath(folders.printed, given.Value());
    system.Passed(TAsideStep::Moved);
    if (file.recorded) RemoveRecord(recordPath);
    file.recorded = false;
    file.hold.Reset();
    return given;
  }
  // It printed whole: that must outlast this process, which may end before the move succeeds.
  if (!file.recorded) {
    TOutcomeRecord record = RecordOf(file, system);
    record.printed = true;
    file.recorded = WriteRecord(recordPath, record).Ok();
    system.Passed(TAsideStep::RecordWritten);
  }
  return given;
}

TResult<std::string> PutAsideFailed(const TWatchFolders& folders, TClaimedFile& file, const std::string& note,
                                    TFolderSystem& system) {
  const std::string recordPath = RecordPath(folders, ExtractFileName(file.path));
  TOutcomeRecord record = RecordOf(file, system);
  record.note = note;
  const auto noteTaken = [&](const std::string& n) {
    return PathTaken(JoinPath(folders.failed, n + std::string(kNoteExtension)));
  };
  // Room for the note's name beside the file's.
  const TResult<std::string> given = MoveToFreeName(
      {folders.failed, file.name, noteTaken, kMaxNameUnits - kNoteExtension.size()},
      [&](const std::string& target) {
        record.target = ExtractFileName(target);
        // A record that cannot be written (a full disk) does not hold the file back.
        if (WriteRecord(recordPath, record)) file.recorded = true;
        system.Passed(TAsideStep::RecordWritten);
        return MoveClaimed(file, target);
      },
      [&] { return PathTaken(file.path); });
  if (!given) return given;
  file.path = JoinPath(folders.failed, given.Value());
  system.Passed(TAsideStep::Moved);
  const TStatus noted = WriteNote(file.path + std::string(kNoteExtension), note);
  system.Passed(TAsideStep::NoteWritten);
  // Without its note the record stays: a later start writes the note.
  if (noted && file.recorded) {
    RemoveRecord(recordPath);
    file.recorded = false;
  }
  file.hold.Reset();
  return given;
}

void RecoverPrinting(const TWatchFolders& folders, const std::string& interruptedNote,
                     const std::function<void(TRecovered& recovered)>& report, TFolderSystem& system) {
  if (!IsFolder(folders.printing)) return;
  const TResult<std::vector<TFolderEntry>> entries = ListFolder(folders.printing);
  if (!entries) return;
  std::vector<std::string> files;
  std::set<std::string> records;  // by NameKey
  for (const TFolderEntry& entry : entries.Value()) {
    if (entry.folder) continue;
    if (IsOutcomeRecordName(entry.name))
      records.insert(NameKey(entry.name));
    else
      files.push_back(entry.name);
  }
  for (const std::string& name : files) {
    const std::string recordPath = RecordPath(folders, name);
    const bool hasRecord = records.erase(NameKey(ExtractFileName(recordPath))) > 0;
    TClaimedFile file;
    file.name = name;
    file.path = JoinPath(folders.printing, name);
    // Shared with nobody: this fails while the watcher that prints the file holds it (its record
    // is its own).
    file.hold.Reset(system.Open(file.path, GENERIC_READ | DELETE, 0));
    if (!file.hold) continue;
    file.moveByHandle = true;
    file.recorded = hasRecord;
    std::optional<TOutcomeRecord> record = hasRecord ? ReadRecord(recordPath) : std::nullopt;
    // A record speaks only for the file it was written for, not for a later one of its name.
    if (record && !SameFile(*record, RecordOf(file, system))) record.reset();
    TRecovered recovered;
    recovered.name = name;
    if (record && record->printed) {
      recovered.was = TRecovered::TWas::Printed;
      recovered.given = PutAsidePrinted(folders, file, system);
    } else {
      recovered.was = record ? TRecovered::TWas::Failed : TRecovered::TWas::Interrupted;
      recovered.note = record ? record->note : interruptedNote;
      recovered.given = PutAsideFailed(folders, file, recovered.note, system);
    }
    if (!recovered.given) recovered.file = std::move(file);
    report(recovered);
  }
  // The records left have no file in Printing\: it had been moved when its watcher stopped.
  for (const TFolderEntry& entry : entries.Value())
    if (!entry.folder && records.contains(NameKey(entry.name)))
      FinishRecord(folders, JoinPath(folders.printing, entry.name));
}

}  // namespace vantrelo

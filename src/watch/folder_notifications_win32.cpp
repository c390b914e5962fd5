#include "watch/folder_notifications_win32.h"

#include "base/file_io_win32.h"
#include "base/text_win32.h"

namespace vantrelo {
namespace {

// 64 KB: the most a notification may carry over the network (Microsoft, ReadDirectoryChangesW).
constexpr std::size_t kBufferBytes = 64 * 1024;

// Names created, renamed into the folder, or changed (written, attributes changed: a file that
// stops being hidden, or a writer's progress).
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

}  // namespace

TFolderNotifications::~TFolderNotifications() { Stop(); }

bool TFolderNotifications::Start(const std::string& folder) {
  Stop();
  if (!event_) event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event_) return false;
  // Shared for everything, deleting included: the folder may still be renamed or removed.
  folder_.Reset(CreateFileW(ApiPath(folder).c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  if (!folder_) return false;
  buffer_.assign(kBufferBytes / sizeof(DWORD), 0);
  if (Issue()) return true;
  folder_.Reset();
  return false;
}

bool TFolderNotifications::Issue() {
  ResetEvent(event_.Get());
  overlapped_ = OVERLAPPED{};
  overlapped_.hEvent = event_.Get();
  pending_ = ReadDirectoryChangesW(folder_.Get(), buffer_.data(), static_cast<DWORD>(kBufferBytes), FALSE, kFilter,
                                   nullptr, &overlapped_, nullptr) != FALSE;
  return pending_;
}

void TFolderNotifications::Stop() {
  if (pending_) {
    CancelIoEx(folder_.Get(), &overlapped_);
    DWORD ignored = 0;
    GetOverlappedResult(folder_.Get(), &overlapped_, &ignored, TRUE);
    pending_ = false;
  }
  if (event_) ResetEvent(event_.Get());
  folder_.Reset();
}

TFolderNotifications::TChanges TFolderNotifications::Take() {
  TChanges changes;
  if (!pending_ || WaitForSingleObject(event_.Get(), 0) != WAIT_OBJECT_0) return changes;
  DWORD bytes = 0;
  if (!GetOverlappedResult(folder_.Get(), &overlapped_, &bytes, FALSE)) {
    const DWORD error = GetLastError();
    pending_ = false;
    changes.lookAgain = true;
    // More changed than the buffer holds: the changes are lost, the notifications go on.
    if (error == ERROR_NOTIFY_ENUM_DIR && Issue()) return changes;
    folder_.Reset();
    return changes;
  }
  pending_ = false;
  if (bytes == 0) {
    changes.lookAgain = true;  // the same, as some systems say it
  } else {
    const auto* at = reinterpret_cast<const unsigned char*>(buffer_.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      switch (info->Action) {
        case FILE_ACTION_ADDED:
        case FILE_ACTION_MODIFIED:
        case FILE_ACTION_RENAMED_NEW_NAME:
          changes.names.push_back(Narrow(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t))));
          break;
        default:  // a name that left: a claim finds it gone, a look forgets it
          break;
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
  if (!Issue()) {
    folder_.Reset();
    changes.lookAgain = true;
  }
  return changes;
}

}  // namespace vantrelo

// The system's notifications of changes in the hot folder (ReadDirectoryChangesW), so that a file
// is printed as soon as it lands, with no polling delay. Notifications can be lost: more changes
// at once than the buffer holds, or a network share that does not send them reliably. Then the
// caller is told to look at the whole folder, which it also does now and then by itself.
#pragma once

#include <string>
#include <vector>

#include "base/handles_win32.h"

namespace vantrelo {

class TFolderNotifications {
 public:
  struct TChanges {
    std::vector<std::string> names;  // names that appeared or changed, in the order they did
    bool lookAgain = false;          // some were lost: look at the whole folder
  };

  TFolderNotifications() = default;
  ~TFolderNotifications();
  TFolderNotifications(const TFolderNotifications&) = delete;
  TFolderNotifications& operator=(const TFolderNotifications&) = delete;

  // Starts listening to `folder` (a full path). False when the folder gives no notifications (it
  // is gone, or its file system has none): the caller then looks at it more often.
  bool Start(const std::string& folder);
  void Stop();
  bool Active() const { return pending_; }
  // Signalled when changes are ready to be taken.
  HANDLE Event() const { return event_.Get(); }
  // The changes since the last call, without waiting. After a failure of the notifications
  // themselves (the folder went away) they stop, and the changes say to look again.
  TChanges Take();

 private:
  bool Issue();

  TFileHandle folder_;
  TObjectHandle event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  std::vector<DWORD> buffer_;  // DWORD-aligned, as the notifications must be
};

}  // namespace vantrelo

// The main window. Its designed layer comes from the resource "TFORM1"; creating it runs
// FormCreate, whose first step is the command processor: only when no command ends the process
// are the added controls built, filled and the window shown. It works on the arguments and the
// printer object that start-up hands it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "base/options.h"
#include "base/session_end_win32.h"
#include "base/stop_watch_win32.h"
#include "printing/confirm.h"
#include "printing/print_pump.h"
#include "printing/printer.h"
#include "settings/settings.h"
#include "window/background_task.h"
#include "window/controls.h"
#include "window/dialogs.h"
#include "window/form.h"
#include "window/group_box.h"

namespace vantrelo {

class TForm1 : public TForm {
 public:
  // Loads the designed layout from the executable; raises EFormLayout when it is missing or
  // does not fit this form.
  TForm1(const TArguments& args, TPrinter& printer);
  // The same from a given layout text (tests).
  TForm1(const TArguments& args, TPrinter& printer, std::string_view layoutText);

  // Designed controls.
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TEdit* Edit1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  // Added controls.
  TButton* SetDefaultButton = nullptr;
  TButton* ExtensionPrinterButton = nullptr;
  TGroupBox* AssociationGroupBox = nullptr;
  TLabel* ExtensionsLabel = nullptr;
  TEdit* ExtensionsEdit = nullptr;
  TButton* AssociateButton = nullptr;
  TButton* RemoveAssociationButton = nullptr;
  // Made while a print runs longer than a moment, and gone again with it.
  TLabel* PrintProgressLabel = nullptr;
  TProgressBar* PrintProgressBar = nullptr;

  // Text to show once after start-up; left by the command processor.
  std::string PendingMessage;

  // The exit code of a command that ran during FormCreate.
  std::optional<int> CommandExitCode() const { return commandExitCode_; }
  // What Windows is shown while it waits for a print before ending the session; empty when no
  // print runs.
  const std::string& ShutdownBlockReason() const { return shutdownReason_; }

  void FormCreate();
  void CreateAddedControls(TSettingsSnapshot& settings);
  int ScaleDesignSize(int v) const;
  void SelectPrinterForFile(const std::string& path, TSettingsSnapshot& settings);
  void UpdateExtensionPrinterButton();
  void ShowPendingMessage();

  void Button1Click();
  void Button2Click();
  void SetDefaultButtonClick();
  void ExtensionPrinterButtonClick();
  void AssociateButtonClick();
  void RemoveAssociationButtonClick();

 protected:
  bool BindEvent(TComponent& component, const std::string& event, const std::string& handler) override;
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Load(std::string_view layoutText);
  // While a print runs on its own thread, the window is busy and every button disabled: the
  // printer object belongs to the print until it ends.
  void SetPrinting(bool printing);
  void PrintEnded();
  void CancelPrint();
  // The print has run for a moment: it shows how far it is, and Print becomes Cancel.
  void ShowProgress();
  void UpdateProgress();
  void HideProgress();
  // Listens for the console twin's request to stop (Ctrl+C in the console it waits in).
  void WatchForStop();
  // The twin asks the program to stop: a print is cancelled, and the window closes.
  void StopRequested();

  const TArguments& args_;
  TPrinter& printer_;
  const std::string settingsFile_;  // vantrelo.ini beside the executable
  std::optional<int> commandExitCode_;
  std::string shutdownReason_;
  // The console or the end of the session stopped the program: no box may wait for a click.
  bool stoppedFromOutside_ = false;
  unsigned long long printStarted_ = 0;  // GetTickCount64 at the start of the running print
  std::unique_ptr<TStopWatch> stopWatch_;
  // The running print's, shared with its thread: they outlive it (the task is destroyed first).
  std::unique_ptr<TCancelToken> printCancel_;
  std::unique_ptr<TPrintProgress> printProgress_;
  // A ZPL file to a printer that can be asked waits until the printer confirms it.
  std::unique_ptr<TConfirmRequest> printConfirm_;
  TBackgroundTask print_;
  TSessionEndGuard sessionEnd_;
};

// Filter of the file dialog and the types that other programs usually open.
inline constexpr const char* kOpenDialogFilter =
    "Raw printer files (*.zpl;*.epl;*.dpl;*.ipl;*.prn)|*.zpl;*.epl;*.dpl;*.ipl;*.prn|All files (*.*)|*.*";
inline constexpr std::string_view kCommonFileTypes[] = {
    "txt", "prn", "csv", "xml", "json", "log", "pdf", "doc", "docx", "xls", "xlsx", "htm", "html",
    "jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff", "ini", "bat", "cmd", "exe", "zip"};

}  // namespace vantrelo

#include "window/form1.h"

#include <windows.h>

#include <type_traits>
#include <vector>

#include "associations/associations.h"
#include "base/exception_message.h"
#include "base/file_io_win32.h"
#include "base/text_win32.h"
#include "cli/process_command_line.h"
#include "printing/printer.h"
#include "printing/printer_selection.h"
#include "printing/raw_print.h"
#include "settings/extensions.h"
#include "settings/settings.h"
#include "window/application.h"
#include "window/scaling.h"

namespace vantrelo {

namespace {

const wchar_t kLayoutResource[] = L"TFORM1";

// The print's thread tells the window that the print has ended.
constexpr UINT kPrintEndedMessage = WM_APP + 0x102;
// The stop watch's thread tells the window that the console twin asks the program to stop.
constexpr UINT kStopRequestedMessage = WM_APP + 0x103;
// Follows a running print: after a moment it shows how far the print is.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressTickMs = 100;
constexpr ULONGLONG kProgressDelayMs = 500;
// How long the end of the session waits for a cancelled print to end.
constexpr std::chrono::milliseconds kEndSessionWaitForPrint{4000};
// How much the window grows while it shows a print's progress, in design pixels.
constexpr int kProgressRowHeight = 44;

// "1,234,567" as the user's settings write numbers.
std::string GroupedNumber(std::uint64_t n) {
  const std::wstring digits = std::to_wstring(n);
  NUMBERFMTW format = {};
  wchar_t decimal[8] = L".", thousand[8] = L",";
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 8);
  format.NumDigits = 0;
  format.LeadingZero = 0;
  format.Grouping = 3;
  format.lpDecimalSep = decimal;
  format.lpThousandSep = thousand;
  format.NegativeOrder = 1;
  wchar_t out[64];
  const int n2 = GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, digits.c_str(), &format, out, 64);
  // Wine formats 0 as nothing at all: the plain digits then.
  return n2 > 1 ? Narrow(std::wstring(out, static_cast<size_t>(n2 - 1))) : Narrow(digits);
}

std::string_view DesignedLayoutResource() {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(module, kLayoutResource, MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes)
    throw EFormLayout(
        "Form resource TFORM1 not found: this build of the program lacks the designed layout of its main window, "
        "so the window cannot be created.");
  // Resource memory lives as long as the module; nothing to release.
  return {static_cast<const char*>(bytes), SizeofResource(module, res)};
}

// The absolute form of a path, or the path itself when it has none.
std::string ExpandFileName(const std::string& path) {
  const std::wstring full = FullPath(Wide(path));
  return full.empty() ? path : Narrow(full);
}

// Stores a printer choice, or says why it could not be stored.
void SavePrinterChoice(const std::string& file, const TPrinterChoiceKey& choice, const std::string& name,
                       const std::string& done) {
  const TSettingsResult result = StorePrinterChoice(file, choice, name);
  if (result.Ok()) {
    ShowMessage(done);
    return;
  }
  ShowMessage("Could not save the settings to " + file + "\r\n" +
              SettingsRefusalText(result, choice.Section(), choice.Key(), name,
                                  "Make sure Vantrelo is in a folder you can write to (e.g. C:\\Vantrelo)."));
}

}  // namespace

TForm1::TForm1(const TArguments& args, TPrinter& printer) : TForm1(args, printer, DesignedLayoutResource()) {}

TForm1::TForm1(const TArguments& args, TPrinter& printer, std::string_view layoutText)
    : args_(args),
      printer_(printer),
      settingsFile_(SettingsFileName(args.ParamStr(0))),
      // Windows is asked to wait while a print runs; when the session ends all the same, the print
      // stops at its next piece and is given a bounded time for that.
      sessionEnd_({true,
                   [this] { return print_.Running() ? shutdownReason_ : std::string(); },
                   [this] {
                     if (!print_.Running() || !printCancel_) return;
                     stoppedFromOutside_ = true;
                     printCancel_->Request();
                   },
                   [this] {
                     if (print_.Running()) print_.WaitFor(kEndSessionWaitForPrint);
                   }}) {
  Load(layoutText);
}

void TForm1::Load(std::string_view layoutText) {
  TFormLayout layout;
  std::string error;
  if (!ParseFormLayout(layoutText, layout, error)) throw EFormLayout("The designed layout of TForm1 is invalid: " + error);
  if (layout.form.className != "TForm1")
    throw EFormLayout("The designed layout is for " + layout.form.className + ", not for TForm1.");
  LoadLayout(layout);
  // Every designed field must be there with its class; the form binds them by name.
  auto bind = [this](auto*& field, const char* name, const char* className) {
    field = dynamic_cast<std::remove_reference_t<decltype(field)>>(FindComponent(name));
    if (!field) throw EFormLayout(std::string("The designed layout of TForm1 has no ") + className + " named " + name + ".");
  };
  bind(Button1, "Button1", "TButton");
  bind(Button2, "Button2", "TButton");
  bind(ComboBox1, "ComboBox1", "TComboBox");
  bind(Edit1, "Edit1", "TEdit");
  bind(Label1, "Label1", "TLabel");
  bind(Label2, "Label2", "TLabel");
  bind(OpenDialog1, "OpenDialog1", "TOpenDialog");
  Label2->FocusControl = ComboBox1;
  Label1->FocusControl = Edit1;
  Edit1->ShowsEnd = true;  // a long path shows the file's name
  if (!OnCreate) throw EFormLayout("The designed layout of TForm1 does not bind OnCreate to FormCreate.");
}

bool TForm1::BindEvent(TComponent& component, const std::string& event, const std::string& handler) {
  if (&component == this) {
    if (event == "OnCreate" && handler == "FormCreate") {
      OnCreate = [this] { FormCreate(); };
      return true;
    }
    return false;
  }
  auto* control = dynamic_cast<TControl*>(&component);
  if (!control || event != "OnClick") return false;
  if (handler == "Button1Click") control->OnClick = [this] { Button1Click(); };
  else if (handler == "Button2Click") control->OnClick = [this] { Button2Click(); };
  else return false;
  return true;
}

int TForm1::ScaleDesignSize(int v) const { return vantrelo::ScaleDesignSize(v, PixelsPerInch()); }

void TForm1::FormCreate() {
  std::string path;
  commandExitCode_ = ProcessCommandLine(args_, printer_, Caption(), path, PendingMessage);
  if (commandExitCode_) return;  // a command ran: the window is never built
  // The settings are read once for everything the window shows at its start.
  TSettingsSnapshot settings(settingsFile_);
  CreateAddedControls(settings);
  OpenDialog1->Filter = kOpenDialogFilter;
  ComboBox1->SetItems(PrinterChoices(printer_, settings));
  if (!path.empty() && FileExists(path)) Edit1->SetText(ExpandFileName(path));
  SelectPrinterForFile(Edit1->Text(), settings);
  UpdateExtensionPrinterButton();
  if (!PendingMessage.empty()) Application().QueueAsyncCall([this] { ShowPendingMessage(); });
  // Once the window is up: a stop asked for before is still seen (the twin's event stays set).
  Application().QueueAsyncCall([this] { WatchForStop(); });
}

void TForm1::WatchForStop() {
  TStopWatchOptions options;
  options.onStop = [window = Handle()](TStopCause) { PostMessageW(window, kStopRequestedMessage, 0, 0); };
  stopWatch_ = std::make_unique<TStopWatch>(std::move(options));
}

void TForm1::StopRequested() {
  stoppedFromOutside_ = true;
  CancelPrint();
  Close();  // once the print has ended, when one runs
}

void TForm1::CreateAddedControls(TSettingsSnapshot& settings) {
  auto S = [this](int v) { return ScaleDesignSize(v); };
  ComboBox1->SetWidth(S(300));

  SetDefaultButton = Create<TButton>("SetDefaultButton");
  // Lined up with the list as it is now, whatever height the system gave it.
  SetDefaultButton->SetBounds(S(326), ComboBox1->Top(), S(130), ComboBox1->Height());
  SetDefaultButton->SetCaption("Set as default");
  SetDefaultButton->Hint = "Use this printer whenever no other printer is specified";
  SetDefaultButton->ShowHint = true;
  SetDefaultButton->OnClick = [this] { SetDefaultButtonClick(); };
  SetDefaultButton->SetParent(this);

  ExtensionPrinterButton = Create<TButton>("ExtensionPrinterButton");
  ExtensionPrinterButton->SetBounds(S(18), S(140), S(438), S(25));
  ExtensionPrinterButton->OnClick = [this] { ExtensionPrinterButtonClick(); };
  ExtensionPrinterButton->SetParent(this);

  Button2->SetTop(S(180));

  AssociationGroupBox = Create<TGroupBox>("AssociationGroupBox");
  AssociationGroupBox->SetBounds(S(18), S(246), S(438), S(112));
  AssociationGroupBox->SetCaption(" File association (double-click to print) ");
  AssociationGroupBox->SetParent(this);

  ExtensionsLabel = Create<TLabel>("ExtensionsLabel");
  ExtensionsLabel->SetBounds(S(10), S(6), S(300), S(15));
  ExtensionsLabel->SetCaption("File extensions (comma separated):");
  ExtensionsLabel->SetParent(AssociationGroupBox);

  ExtensionsEdit = Create<TEdit>("ExtensionsEdit");
  ExtensionsEdit->SetBounds(S(10), S(26), S(414), S(23));
  ExtensionsEdit->SetText(settings.ValuesOrNone().AssociatedExtensions());
  if (ExtensionsEdit->Text().empty()) ExtensionsEdit->SetText(kDefaultExtensionList);
  ExtensionsEdit->SetParent(AssociationGroupBox);
  ExtensionsLabel->FocusControl = ExtensionsEdit;

  AssociateButton = Create<TButton>("AssociateButton");
  AssociateButton->SetBounds(S(10), S(58), S(200), S(25));
  AssociateButton->SetCaption("Associate");
  AssociateButton->Hint = "Double-clicking these files will print them with Vantrelo";
  AssociateButton->ShowHint = true;
  AssociateButton->OnClick = [this] { AssociateButtonClick(); };
  AssociateButton->SetParent(AssociationGroupBox);

  RemoveAssociationButton = Create<TButton>("RemoveAssociationButton");
  RemoveAssociationButton->SetBounds(S(224), S(58), S(200), S(25));
  RemoveAssociationButton->SetCaption("Remove association");
  RemoveAssociationButton->OnClick = [this] { RemoveAssociationButtonClick(); };
  RemoveAssociationButton->SetParent(AssociationGroupBox);

  SetClientHeight(S(374));
}

void TForm1::SelectPrinterForFile(const std::string& path, TSettingsSnapshot& settings) {
  // The Windows default as the list names it: the window only shows it, and opening it would cost
  // the spooler's drivers before the window is up.
  const std::string name = ResolvePrinter(settings, "", path, [this] { return ListedDefaultPrinter(printer_); });
  const std::vector<std::string>& items = ComboBox1->Items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (printer_.SameName(items[i], name)) {
      ComboBox1->SetItemIndex(static_cast<int>(i));
      return;
    }
  }
  if (!items.empty()) ComboBox1->SetItemIndex(0);
}

void TForm1::UpdateExtensionPrinterButton() {
  const std::string ext = NormalizeExtension(ExtractFileExt(Edit1->Text()));
  ExtensionPrinterButton->SetEnabled(!ext.empty() && !ComboBox1->Items().empty());
  ExtensionPrinterButton->SetCaption(ext.empty() ? "Always use this printer for this file type (select a file first)"
                                                 : "Always use this printer for ." + ext + " files");
}

void TForm1::ShowPendingMessage() {
  ShowMessage(PendingMessage);
  PendingMessage.clear();
}

void TForm1::Button1Click() {
  if (OpenDialog1->Execute() && FileExists(OpenDialog1->FileName))
    Edit1->SetText(OpenDialog1->FileName);
  else
    Edit1->SetText("");  // cancelling clears a file chosen before
  TSettingsSnapshot settings(settingsFile_);
  SelectPrinterForFile(Edit1->Text(), settings);
  UpdateExtensionPrinterButton();
}

void TForm1::Button2Click() {
  if (print_.Running()) {  // the button is Cancel while a print runs
    CancelPrint();
    return;
  }
  if (Edit1->Text().empty()) {
    ShowMessage("Please select a raw file.");
    return;
  }
  if (ComboBox1->ItemIndex() < 0) {
    ShowMessage("No printers found. Could not print.");
    return;
  }
  // A print takes as long as the file and the spooler need: it runs on a thread of its own, so
  // the window goes on painting and answering even while one spooler call blocks.
  const std::string file = Edit1->Text(), printerName = ComboBox1->SelectedText();
  printCancel_ = std::make_unique<TCancelToken>();
  printProgress_ = std::make_unique<TPrintProgress>();
  printConfirm_ = std::make_unique<TConfirmRequest>();
  printConfirm_->onlyWhenAskable = true;
  // A printer on the network answers within milliseconds: one that has not in a second is taken
  // for one that cannot be asked, and the print goes on without.
  printConfirm_->timings.answer = std::chrono::seconds(1);
  SetPrinting(true);
  try {
    print_.Start(
        [this, file, printerName, settingsFile = settingsFile_,
         control = TPrintControl{printCancel_.get(), printProgress_.get(), printConfirm_.get()}] {
          // A printer listed here is an installed one or a network one of the settings; one that is
          // neither by now goes to the spooler, which says it does not exist.
          TSettingsSnapshot settings(settingsFile);
          const std::optional<TPrintTarget> target = FindPrintTarget(printer_, settings, printerName);
          PrintRawFile(printer_, file, target ? *target : TPrintTarget::Installed(printerName), control);
        },
        [window = Handle()] { PostMessageW(window, kPrintEndedMessage, 0, 0); });
  } catch (...) {
    SetPrinting(false);
    ShowMessage("Could not print. Error: " + CurrentExceptionMessage());
    return;
  }
  // Windows is asked to wait for the print before it ends the session.
  shutdownReason_ = "Printing " + ExtractFileName(file) + " to " + printerName;
  ShutdownBlockReasonCreate(Handle(), Wide(shutdownReason_).c_str());
  printStarted_ = GetTickCount64();
  SetTimer(Handle(), kProgressTimer, kProgressTickMs, nullptr);
}

void TForm1::CancelPrint() {
  if (!print_.Running() || !printCancel_) return;
  printCancel_->Request();
  Button2->SetEnabled(false);  // asked once; the print stops at its next piece
}

void TForm1::ShowProgress() {
  auto S = [this](int v) { return ScaleDesignSize(v); };
  const int top = ClientHeight();
  PrintProgressLabel = Create<TLabel>("PrintProgressLabel");
  PrintProgressLabel->SetBounds(S(18), top + S(4), S(438), S(15));
  PrintProgressBar = Create<TProgressBar>("PrintProgressBar");
  PrintProgressBar->SetBounds(S(18), top + S(22), S(438), S(14));
  PrintProgressLabel->FocusControl = PrintProgressBar;
  UpdateProgress();
  SetClientHeight(top + S(kProgressRowHeight));
  // The label's window right before the bar's: a screen reader names the bar after it.
  PrintProgressLabel->SetParent(this);
  PrintProgressBar->SetParent(this);
  Button2->SetCaption("Cancel");
  Button2->SetEnabled(!printCancel_->Requested());
  SetBusyClickable(Button2);
}

void TForm1::UpdateProgress() {
  if (!PrintProgressBar || !printProgress_) return;
  const std::uint64_t total = printProgress_->total.load(), sent = std::min(printProgress_->sent.load(), total);
  int permille = total ? static_cast<int>(sent * 1000 / total) : 0;
  std::string text = "Printing: " + GroupedNumber(sent) + " of " + GroupedNumber(total) + " bytes (" +
                     std::to_string(permille / 10) + " %)";
  // Waiting for the printer: to be ready (nothing sent yet), or to print the job (all of it sent).
  if (const TPrintStage stage = printProgress_->stage.load(); stage != TPrintStage::Sending) {
    text = printProgress_->WaitText();
    permille = stage == TPrintStage::WaitingPrinted ? 1000 : 0;
  }
  if (PrintProgressLabel->Caption() != text) PrintProgressLabel->SetCaption(text);
  PrintProgressBar->SetPosition(permille);
}

void TForm1::HideProgress() {
  if (!PrintProgressBar) return;
  Destroy(PrintProgressLabel);
  Destroy(PrintProgressBar);
  PrintProgressLabel = nullptr;
  PrintProgressBar = nullptr;
  SetClientHeight(ClientHeight() - ScaleDesignSize(kProgressRowHeight));
  Button2->SetCaption("Print");
}

void TForm1::PrintEnded() {
  const std::optional<std::string> error = print_.Finish();
  KillTimer(Handle(), kProgressTimer);
  HideProgress();
  ShutdownBlockReasonDestroy(Handle());
  shutdownReason_.clear();
  const bool cancelled = printProgress_ && printProgress_->failure.load() == TPrintFailure::Cancelled;
  const bool unconfirmed = printProgress_ && printProgress_->failure.load() == TPrintFailure::Unconfirmed;
  const bool cancelAsked = printCancel_ && printCancel_->Requested();
  SetPrinting(false);
  if (!error && cancelAsked && !stoppedFromOutside_) {
    // The printer had every byte and took the job before the cancel could stop it.
    ShowMessage("The print could not be cancelled: the printer had already taken all of it.");
  } else if (error && unconfirmed) {
    // The printer has the job: what it reports, and that the label prints once that is put right.
    if (!stoppedFromOutside_) ShowMessage("The label has not come out yet: " + *error);
  } else if (error) {
    if (cancelled) {
      // Stopped from the console: the window closes as asked, without a box that waits for a click.
      if (!stoppedFromOutside_) ShowMessage(*error);
    } else {
      ShowMessage("Could not print. Error: " + *error);
    }
  }
  // The window was asked to close while it printed: now it may.
  if (CloseAsked()) Close();
}

void TForm1::SetPrinting(bool printing) {
  for (TButton* button : {Button1, Button2, SetDefaultButton, AssociateButton, RemoveAssociationButton})
    button->SetEnabled(!printing);
  if (printing)
    ExtensionPrinterButton->SetEnabled(false);
  else
    UpdateExtensionPrinterButton();
  SetBusy(printing);
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  try {
    switch (msg) {
      case kPrintEndedMessage:
        if (print_.Running()) PrintEnded();
        return 0;
      case kStopRequestedMessage:
        StopRequested();
        return 0;
      case WM_TIMER:
        if (wp != kProgressTimer) break;
        if (!PrintProgressBar && GetTickCount64() - printStarted_ >= kProgressDelayMs) ShowProgress();
        UpdateProgress();
        return 0;
      default: {
        LRESULT result = 0;
        if (sessionEnd_.HandleMessage(Handle(), msg, wp, result)) return result;
        break;
      }
    }
  } catch (...) {
    Application().HandleException();
    return 0;
  }
  return TForm::HandleMessage(msg, wp, lp);
}

void TForm1::SetDefaultButtonClick() {
  if (ComboBox1->ItemIndex() < 0) {
    ShowMessage("No printers found.");
    return;
  }
  const std::string name = ComboBox1->SelectedText();
  SavePrinterChoice(settingsFile_, {}, name, "\"" + name + "\" is now the default printer for Vantrelo.");
}

void TForm1::ExtensionPrinterButtonClick() {
  const std::string ext = NormalizeExtension(ExtractFileExt(Edit1->Text()));
  if (ext.empty() || ComboBox1->ItemIndex() < 0) return;
  const std::string name = ComboBox1->SelectedText();
  SavePrinterChoice(settingsFile_, {ext}, name, "." + ext + " files will always be printed to \"" + name + "\".");
}

void TForm1::AssociateButtonClick() {
  const std::string list = NormalizeExtensionList(ExtensionsEdit->Text());
  if (list.empty()) {
    ShowMessage("Please enter at least one file extension, e.g. zpl,epl");
    return;
  }
  {
    std::string collected;
    for (const std::string& ext : NormalizedExtensions(list)) {
      for (std::string_view common : kCommonFileTypes) {
        if (SameTextAscii(ext, common)) {
          collected += (collected.empty() ? "." : ", .") + ext;
          break;
        }
      }
    }
    if (!collected.empty()) {
      const std::string warning = "These file types are usually opened by other programs: " + collected + "\r\n" + "\r\n" +
                                  "If you associate them, double-clicking any of those files will send it straight to the printer." +
                                  "\r\n" + "\r\n" + "Continue?";
      if (!WarningYesNo(warning)) return;
    }
  }
  if (RegisterAssociations(list, args_.ParamStr(0))) {
    ExtensionsEdit->SetText(list);
    ShowMessage("Done. Double-clicking ." + ReplaceAll(list, ",", ", .") + " files will now print them with Vantrelo." + "\r\n" +
                "\r\n" + "If Windows still opens them with another app, right-click one of those files, choose " +
                "\"Open with\" > \"Choose another app\", select Vantrelo and check \"Always\"." + "\r\n" + "\r\n" +
                "If you move vantrelo.exe to another folder, click \"Associate\" again.");
  } else {
    ShowMessage("Could not create the file association.");
  }
}

void TForm1::RemoveAssociationButtonClick() {
  const std::string removed = UnregisterAssociations();
  if (removed.empty())
    ShowMessage("There were no file associations to remove.");
  else
    ShowMessage("Removed file associations: ." + ReplaceAll(removed, ",", ", ."));
}

}  // namespace vantrelo

// The one way to every modal box and dialog of the workbench: message boxes,
// the standard file, font and print dialogs, and our own windows shown
// modally. Every request goes through the installed `Boxes` object, so that
// tests can answer and record each one (production: `QtBoxes`).
//
// Adding a dialog kind: a `BoxKind` value, the fields it needs in
// `BoxRequest`/`BoxAnswer`, a case in `QtBoxes::Ask`, and a function below
// that fills the request.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDialog;
class QFileDialog;
class QMessageBox;
class QPrinter;
class QWidget;

namespace svx {

enum class BoxKind { Message, OpenFile, SaveFile, Font, Print, PrinterSetup, Window };
enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, Yes, YesNo, YesNoCancel };
enum class BoxResult { Ok, Cancel, Yes, No };

// The class library's typed message dialogs; the type gives caption and icon.
enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

struct BoxRequest {
  BoxKind Kind = BoxKind::Message;
  QWidget* Parent = nullptr;  // by the parent rule (BoxParent)

  // Message boxes; Caption is also the title of the other dialogs.
  QString Caption;
  QString Text;
  BoxIcon Icon = BoxIcon::None;
  BoxButtons Buttons = BoxButtons::Ok;

  // File dialogs. Filter is written as the forms write it:
  // "Description|patterns|Description|patterns", patterns separated by ";".
  QString Filter;
  int FilterIndex = 1;  // 1-based, as the forms count
  QString InitialDir;
  QString FileName;     // the proposed name
  QString DefaultExt;   // without the point; appended to a name typed without one
  bool OverwritePrompt = false;  // Qt's own overwrite question; the commands ask their own

  QFont Font;                  // the font dialog's preset
  QPrinter* Printer = nullptr;  // print dialog and printer set-up
  QDialog* Window = nullptr;    // a window of ours shown modally
};

struct BoxAnswer {
  BoxResult Result = BoxResult::Cancel;
  QString FileName;     // the chosen file, with its folder
  int FilterIndex = 1;  // the filter chosen in the dialog, 1-based
  QFont Font;
  int ModalResult = 0;  // what exec() of a window of ours returned
};

class Boxes {
 public:
  virtual ~Boxes() = default;
  virtual BoxAnswer Ask(const BoxRequest& request) = 0;

  // The installed boxes (the Qt ones unless a test installed others).
  static Boxes& Current();
  // Installs `boxes`; nullptr goes back to the Qt ones.
  static void Install(Boxes* boxes);
};

// The production boxes: Qt's message box and standard dialogs.
class QtBoxes : public Boxes {
 public:
  BoxAnswer Ask(const BoxRequest& request) override;
};

// The parent rule: the progress window while it is shown, else the active
// modal window, else the window whose command is under way (BoxOwner), else
// the active window of ours when it is not the main window (the data-entry
// window, the regression window, ...), else the main window once it is shown
// (else none). A box stands over the window that raised it, and a window
// manager raises that window with it, not the main window.
QWidget* BoxParent();

// While it lives, every box and dialog stands over `window`'s top-level
// window (shown): a command of that window holds one from its start to its
// end, so that its second box does not depend on when the window manager
// gives the activation back after the first. The innermost one counts.
class BoxOwner {
 public:
  explicit BoxOwner(QWidget& window);
  ~BoxOwner();
  BoxOwner(const BoxOwner&) = delete;
  BoxOwner& operator=(const BoxOwner&) = delete;

 private:
  friend QWidget* BoxParent();
  BoxOwner* outer_;
  QPointer<QWidget> window_;
};
void SetMainWindowForBoxes(QWidget* window);
void SetProgressWindowForBoxes(QWidget* window);

// When a box or dialog of ours closes, the window it stood over becomes the
// active window again (a window manager might choose another, and without one
// no window would be active). That activation is the box's, not the user's:
// the window learns so once, from ActivationGivenBack, when it is activated.
void GiveActivationBack(QWidget* raiser);
bool ActivationGivenBack(const QWidget* window);

// The caption of a typed message dialog: "Warning", "Error", "Information",
// "Confirm"; the application title for the custom type.
QString MsgDlgCaption(MsgDlgType type);

// A message box with the caption and icon given (the platform's MessageBox).
BoxResult ShowMessageBox(const QString& caption, const QString& text, BoxIcon icon,
                         BoxButtons buttons = BoxButtons::Ok);
// A typed message dialog (the class library's MessageDlg).
BoxResult MessageDlg(const QString& text, MsgDlgType type, BoxButtons buttons = BoxButtons::Ok);

struct FileDialogSpec {
  QString Title;  // empty: Qt's own title
  QString Filter;
  int FilterIndex = 1;
  QString InitialDir;
  QString FileName;
  QString DefaultExt;
  bool OverwritePrompt = false;
};
// Accepted: Result Ok with FileName and FilterIndex; else Cancel.
BoxAnswer OpenFileDialog(const FileDialogSpec& spec);
BoxAnswer SaveFileDialog(const FileDialogSpec& spec);

// Accepted: Result Ok with the chosen Font; else Cancel.
BoxAnswer FontDialog(const QFont& preset);
// True when the user confirmed the dialog; the printer holds the choices.
bool PrintDialog(QPrinter& printer);
bool PrinterSetupDialog(QPrinter& printer);

// Shows a window of ours modally and returns what its exec() returned.
int ShowModal(QDialog& window);

// Qt's name filters for a filter in the forms' notation; "*.*" matches every
// name, as it does on the original platform.
QStringList QtNameFilters(const QString& filter);

// The 1-based index of the filter chosen in a file dialog set up by
// ConfigureFileDialog (which shows the filters without their patterns).
int SelectedFilterIndex(const QFileDialog& dialog);

// How QtBoxes sets up its Qt dialogs (kept apart so that tests can check them).
void ConfigureMessageBox(QMessageBox& box, const BoxRequest& request);
void ConfigureFileDialog(QFileDialog& dialog, const BoxRequest& request);

}  // namespace svx

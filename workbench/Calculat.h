// The start dialog `TStartCalcDlg` ("START CALCULATIONS"), shown before every
// run: the fitting method, the input file and the report file of the
// program's folder, and the one-by-one mode with its R-factor change. On OK
// it stores the choices in the run state, shows them in the main window's
// status bar, checks the method in the Method menu and writes the run control
// file "IN.IN". At its first showing in a program run it reads the history
// file "Solvarix.INP" (which the main window writes at the end).
//
// One instance lives for the whole program; Execute shows it.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace svx {

struct Engine;
class TMainForm;

class TStartCalcDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TStartCalcDlg(TMainForm& owner);

  QLabel* LabelMethod;
  QComboBox* ComboBoxMethod;
  QLabel* LabelInput;
  QComboBox* ComboBoxInput;
  QPushButton* BitBtnInpEdit;
  QLabel* LabelOutput;
  QComboBox* ComboBoxOutput;
  QPushButton* BitBtnOut;
  QCheckBox* CheckBoxOne;
  QLineEdit* EditOne;
  QPushButton *BitBtnOk, *BitBtnCancel;
  // Kept hidden: the step comes from the input file.
  QLabel* LabelStep;
  QLineEdit* EditStep;
  QPushButton* ButtonHelp;

  // Prepares the dialog (OnShowStartCalcDlg) and shows it modally; the
  // answer is QDialog::Accepted when a run may start.
  int Execute();

  // The texts of the selected items; empty when none is selected (or the
  // report's text has been edited away from it).
  QString SelectedInputItem() const;
  QString SelectedOutputItem() const;

  void OnShowStartCalcDlg();
  void LoadHistory();
  void OnClickInputFile();
  void OnClickOutputFile();
  void OnDblClickOutputFile();
  void BitBtnInpEditClick();
  void BitBtnOutClick();
  void CheckBoxOneClick();
  void OkClickStartCalcDlg();
  void OnClickCalcel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReportName();
  void OpenInEditor(const QString& name);

  TMainForm& owner_;
  Engine& E;
};

// The start dialog of the program (nullptr before it is created and after it
// has gone).
extern TStartCalcDlg* StartCalcDlg;

// The names of the folder's entries that match one of the patterns ("*.DAT"),
// without regard to case, folders included, sorted without regard to case.
QStringList FolderEntries(const QString& folder, const QStringList& patterns);

// A character that the report name keeps: "-", ".", digits, letters A-Z and
// a-z, "_" and "`".
bool IsReportNameChar(QChar c);

// Whether the key would insert its text into an edit field, as a line edit
// judges it: printable text, without Ctrl (other than AltGr's Ctrl+Alt).
// Editing keys (Delete, Backspace, the arrows, Ctrl+Delete) insert nothing.
bool InsertsText(const QKeyEvent& key);

// The engine's ReportFileName (the report of a run: the name up to the first
// "." of its file name followed by ".OUT"), of the name as typed.
QString ReportFileName(const QString& text);

// The engine's IsEmptyReportName, of the name as typed.
bool IsEmptyReportName(const QString& name);

// The engine's ParseDeltaRF, of the text as typed.
bool ParseDeltaRF(const QString& text, float& value);

}  // namespace svx

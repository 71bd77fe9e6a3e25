#include "Calculat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "Application.h"
#include "Boxes.h"
#include "Errors.h"
#include "MDIFrame.h"
#include "NumText.h"
#include "Pictures.h"
#include "QtHost.h"
#include "RunCommand.h"
#include "RunDriver.h"
#include "TextFile.h"
#include "WholeFile.h"

namespace svx {

TStartCalcDlg* StartCalcDlg = nullptr;

namespace {

// List indices are cast to and from FitMethod, so this order follows that enum's values.
const char* const kMethods[] = {"Gradient", "Simplex", "Monte Carlo"};

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption, const QIcon& glyph) {
  auto* b = new QPushButton(glyph, QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  // Only BitBtnOk is the default; the others do not take Enter when focused.
  b->setAutoDefault(false);
  b->setMinimumWidth(84);
  return b;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

QComboBox* NewList(QWidget* parent, const char* name, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(editable);
  c->setMaxVisibleItems(9);
  c->setMinimumWidth(220);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (editable) {
    // Enter never adds typed text to the list; ReportName adds names itself.
    c->setInsertPolicy(QComboBox::NoInsert);
    // A typed name stays as typed: no completion from the list.
    c->setCompleter(nullptr);
  }
  return c;
}

// The first item that is exactly `wanted`; else item 0, whose text becomes
// the selection (empty for an empty list).
void SelectItem(QComboBox* list, std::string& wanted) {
  const int found = list->findText(QString::fromLocal8Bit(wanted), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found >= 0) {
    list->setCurrentIndex(found);
    return;
  }
  // Example: wanted "A.OUT" against ["B.OUT", "C.OUT"] selects B.OUT and rewrites wanted as
  // "B.OUT"; an empty list selects nothing and clears wanted.
  list->setCurrentIndex(list->count() > 0 ? 0 : -1);
  wanted = list->count() > 0 ? list->itemText(0).toLocal8Bit().toStdString() : std::string();
}

// A text item of the selection, checked against the edited text of a list
// whose text the user may type.
QString SelectedText(const QComboBox* list) {
  const int i = list->currentIndex();
  if (i < 0) return QString();
  const QString item = list->itemText(i);
  // Example: with "RUN.OUT" selected and "RUN2" typed over it, the result is empty, not the stale
  // item.
  return list->isEditable() && list->currentText() != item ? QString() : item;
}

}  // namespace

// Folders whose names match are listed too, as are hidden and system entries.
QStringList FolderEntries(const QString& folder, const QStringList& patterns) {
  // Without QDir::CaseSensitive the patterns match without regard to case.
  QStringList names = QDir(folder).entryList(
      patterns, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  // Case-insensitive order with ties broken case-sensitively: "a.DAT", "B.DAT", "A.DAT" sort to
  // "A.DAT", "a.DAT", "B.DAT".
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
  });
  return names;
}

bool IsReportNameChar(QChar c) {
  const char16_t u = c.unicode();
  // Only ASCII letters, digits, '-', '.', '_' and '`' pass; accented letters and every other
  // character are refused.
  return u == '-' || u == '.' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
         u == '_' || u == '`';
}

bool InsertsText(const QKeyEvent& key) {
  const QString text = key.text();
  // Modifier-only keys, arrows and function keys carry no text and insert nothing.
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  // Ctrl and Ctrl+Shift combinations are shortcuts; the keypad flag is masked out first, so keypad
  // digits still count as text.
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  for (QChar c : text) {
    const QChar::Category kind = c.category();
    // A control character such as Backspace (U+0008) marks an editing key.
    if (!c.isPrint() && kind != QChar::Other_Format && kind != QChar::Other_PrivateUse && !c.isSurrogate()) {
      return false;
    }
  }
  return true;
}

QString ReportFileName(const QString& text) {
  return QString::fromLocal8Bit(ReportFileName(text.toLocal8Bit().toStdString()));
}

bool IsEmptyReportName(const QString& name) { return IsEmptyReportName(name.toLocal8Bit().toStdString()); }

bool ParseDeltaRF(const QString& text, float& value) { return ParseDeltaRF(text.toStdString(), value); }

TStartCalcDlg::TStartCalcDlg(TMainForm& owner)
    : QDialog(&owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), owner_(owner), E(owner.Eng()) {
  setObjectName(QStringLiteral("StartCalcDlg"));
  setWindowTitle(QStringLiteral("START CALCULATIONS"));

  LabelMethod = NewLabel(this, "LabelMethod", "Fitting method:");
  ComboBoxMethod = NewList(this, "ComboBoxMethod", false);
  LabelInput = NewLabel(this, "LabelInput", "Input file:");
  ComboBoxInput = NewList(this, "ComboBoxInput", false);
  BitBtnInpEdit = NewButton(this, "BitBtnInpEdit", "Edit", EditGlyph());
  SetHint(BitBtnInpEdit, QStringLiteral("Highlighted input file to edit "));
  LabelOutput = NewLabel(this, "LabelOutput", "Output file:");
  ComboBoxOutput = NewList(this, "ComboBoxOutput", true);
  BitBtnOut = NewButton(this, "BitBtnOut", "View", ViewGlyph());
  SetHint(BitBtnOut, QStringLiteral("Highlighted output file to view"));
  CheckBoxOne = new QCheckBox(QStringLiteral("Fit Vars one by one; Delta RF:"), this);
  CheckBoxOne->setObjectName(QStringLiteral("CheckBoxOne"));
  EditOne = new QLineEdit(QStringLiteral("1.0e-6"), this);
  EditOne->setObjectName(QStringLiteral("EditOne"));
  EditOne->setFixedWidth(84);
  SetHint(EditOne, QStringLiteral("Hamilton's R-Factor change"));
  BitBtnOk = NewButton(this, "BitBtnOk", "OK", OkGlyph());
  BitBtnOk->setDefault(true);
  BitBtnCancel = NewButton(this, "BitBtnCancel", "Cancel", CancelGlyph());

  LabelStep = NewLabel(this, "LabelStep", "Step:");
  EditStep = new QLineEdit(this);
  EditStep->setObjectName(QStringLiteral("EditStep"));
  ButtonHelp = new QPushButton(QStringLiteral("&Help"), this);
  ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
  // Created but hidden and left out of the layout.
  for (QWidget* hidden : {static_cast<QWidget*>(LabelStep), static_cast<QWidget*>(EditStep),
                          static_cast<QWidget*>(ButtonHelp)}) {
    hidden->hide();
  }

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->addWidget(LabelMethod, 0, 0);
  grid->addWidget(ComboBoxMethod, 0, 1);
  grid->addWidget(LabelInput, 1, 0);
  grid->addWidget(ComboBoxInput, 1, 1);
  grid->addWidget(BitBtnInpEdit, 1, 2);
  grid->addWidget(LabelOutput, 2, 0);
  grid->addWidget(ComboBoxOutput, 2, 1);
  grid->addWidget(BitBtnOut, 2, 2);
  auto* one = new QHBoxLayout;
  one->addWidget(CheckBoxOne);
  one->addWidget(EditOne);
  one->addStretch(1);
  grid->addLayout(one, 3, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnOk);
  buttons->addWidget(BitBtnCancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(14);
  column->addLayout(grid);
  column->addLayout(buttons);
  // The dialog's size follows the layout and the user cannot change it.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // activated fires on user choices only, so SelectItem's programmatic selection writes nothing
  // back into E.
  connect(ComboBoxInput, &QComboBox::activated, this, [this] { OnClickInputFile(); });
  connect(ComboBoxOutput, &QComboBox::activated, this, [this] { OnClickOutputFile(); });
  connect(BitBtnInpEdit, &QPushButton::clicked, this, [this] { BitBtnInpEditClick(); });
  connect(BitBtnOut, &QPushButton::clicked, this, [this] { BitBtnOutClick(); });
  connect(CheckBoxOne, &QCheckBox::clicked, this, [this] { CheckBoxOneClick(); });
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { OkClickStartCalcDlg(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { OnClickCalcel(); });

  // Keys reach the list (which hands them on to its field), clicks the field.
  QLineEdit* report = ComboBoxOutput->lineEdit();
  ComboBoxOutput->installEventFilter(this);
  report->installEventFilter(this);
  // Text that arrives whole (pasted or dropped) loses what the key filter would discard.
  connect(report, &QLineEdit::textEdited, this, [report](const QString& text) {
    QString kept;
    // The cursor moves left once for each discarded character before it: "ab c" with the cursor at
    // 4 becomes "abc" with the cursor at 3.
    int cursor = report->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (IsReportNameChar(text[i])) {
        kept += text[i];
      } else if (i < report->cursorPosition()) {
        --cursor;
      }
    }
    // setText does not emit textEdited, so this handler does not run again on its own change.
    if (kept == text) return;
    report->setText(kept);
    report->setCursorPosition(cursor);
  });
}

int TStartCalcDlg::Execute() {
  OnShowStartCalcDlg();
  // Returns exec's result: Accepted only when OK closed the dialog with an input file.
  return ShowModal(*this);
}

QString TStartCalcDlg::SelectedInputItem() const { return SelectedText(ComboBoxInput); }

QString TStartCalcDlg::SelectedOutputItem() const { return SelectedText(ComboBoxOutput); }

void TStartCalcDlg::OnShowStartCalcDlg() {
  ComboBoxMethod->clear();
  for (const char* method : kMethods) ComboBoxMethod->addItem(QString::fromLatin1(method));
  // Cleared before the history is read, so a missing history file leaves -1, which LoadHistory
  // maps to Gradient.
  ComboBoxMethod->setCurrentIndex(-1);
  SetProgramFolder(E);
  if (E.HistoryPending != 0) {
    LoadHistory();
    // Reset so the history file is read only while HistoryPending is set.
    E.HistoryPending = 0;
  }
  // The shown method is then whatever CheckedMethod reports, after LoadHistory has passed its
  // choice to CheckMethod.
  ComboBoxMethod->setCurrentIndex(static_cast<int>(CheckedMethod(owner_)));

  const QString folder = owner_.Host().ProgramDir();
  ComboBoxInput->clear();
  ComboBoxInput->addItems(FolderEntries(folder, {QStringLiteral("*.DAT"), QStringLiteral("*.SQD")}));
  // The edit text goes first so that no typed name survives from the last showing.
  ComboBoxOutput->clearEditText();
  ComboBoxOutput->clear();
  ComboBoxOutput->addItems(FolderEntries(folder, {QStringLiteral("*.OUT")}));
  // Rewrites a remembered name to the first listed file when the remembered one is not listed.
  SelectItem(ComboBoxInput, E.SelectedInputFile);
  SelectItem(ComboBoxOutput, E.SelectedOutputFile);
}

void TStartCalcDlg::LoadHistory() {
  SetProgramFolder(E);
  // The history holds three lines: input file, output file, method index.
  const QString path = QDir(owner_.Host().ProgramDir()).filePath(QStringLiteral("Solvarix.INP"));
  if (QFileInfo::exists(path)) {
    try {
      TextFile history;
      history.Assign(QFile::encodeName(path).toStdString());
      history.Reset();
      // A missing line is a failure like an unreadable one.
      auto line = [&history] {
        if (history.Eof()) throw EInOutError(100, "Read beyond end of file: 'Solvarix.INP'");
        return history.ReadLine();
      };
      E.SelectedInputFile = line();
      E.SelectedOutputFile = line();
      std::string number = line();
      while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.pop_back();
      integer index = 0;
      // Trailing blanks are trimmed first; a nonzero result from ValInt counts as failure and
      // throws code 106.
      if (ValInt(number, index) != 0) throw EInOutError(106, "Invalid numeric input: 'Solvarix.INP'");
      // An index outside the list leaves no selection, which becomes Gradient below.
      ComboBoxMethod->setCurrentIndex(index >= 0 && index < ComboBoxMethod->count() ? index : -1);
      history.Close();
    } catch (const std::exception&) {
      // Any failure, a short file or a bad number, clears HistoryPending and selects Simplex;
      // names already read stay in E.
      E.HistoryPending = 0;
      ComboBoxMethod->setCurrentIndex(static_cast<int>(FitMethod::Simplex));
    }
  }
  const int selected = ComboBoxMethod->currentIndex();
  // No selection counts as Gradient.
  CheckMethod(owner_, selected >= 0 ? static_cast<FitMethod>(selected) : FitMethod::Gradient);
}

void TStartCalcDlg::OnClickInputFile() { E.SelectedInputFile = SelectedInputItem().toLocal8Bit().toStdString(); }

void TStartCalcDlg::OnClickOutputFile() { E.SelectedOutputFile = SelectedOutputItem().toLocal8Bit().toStdString(); }

void TStartCalcDlg::OnDblClickOutputFile() {
  // Empty text adds nothing to the list.
  if (!ComboBoxOutput->currentText().isEmpty()) ReportName();
}

void TStartCalcDlg::ReportName() {
  // Each call appends a new item, even when an equal one is listed, and selects it.
  ComboBoxOutput->addItem(ReportFileName(ComboBoxOutput->currentText()));
  ComboBoxOutput->setCurrentIndex(ComboBoxOutput->count() - 1);
  E.SelectedOutputFile = ComboBoxOutput->currentText().toLocal8Bit().toStdString();
}

void TStartCalcDlg::OpenInEditor(const QString& name) {
  owner_.OpenInNewEditor(name);
  // Closes as Rejected, so no run starts after the file is opened.
  done(QDialog::Rejected);
}

void TStartCalcDlg::BitBtnInpEditClick() { OpenInEditor(SelectedInputItem()); }

void TStartCalcDlg::BitBtnOutClick() { OpenInEditor(SelectedOutputItem()); }

void TStartCalcDlg::CheckBoxOneClick() { E.OneByOne = CheckBoxOne->isChecked() ? 1 : 0; }

void TStartCalcDlg::OkClickStartCalcDlg() {
  if (E.OneByOne != 0) {
    float delta = 0;
    if (!ParseDeltaRF(EditOne->text(), delta)) {
      MessageDlg(QStringLiteral("Please, input correct value for Hamilton R-Factor change."), MsgDlgType::Information,
                 BoxButtons::Ok);
      E.DeltaRF = 1e-6f;
      // Example: with a decimal comma the field becomes "1,0e-6", matching the reset DeltaRF; the
      // dialog stays open.
      EditOne->setText(QStringLiteral("1") + QLatin1Char(owner_.Host().DecimalSeparator()) + QStringLiteral("0e-6"));
      return;
    }
    E.DeltaRF = delta;
  }
  // Without a name before its first "." there is no report to write: the
  // dialog stays open and nothing is written.
  if (IsEmptyReportName(ReportFileName(ComboBoxOutput->currentText()))) {
    MessageDlg(QString::fromLatin1(kNoReportNameText), MsgDlgType::Information, BoxButtons::Ok);
    ComboBoxOutput->setFocus();
    return;
  }
  // From here the report name is the selected item, so SelectedOutputItem below returns it.
  ReportName();

  QFont font(QStringLiteral("TimesNewRoman"));
  font.setStyleHint(QFont::Serif);
  font.setPointSize(8);
  owner_.StatusBar()->setFont(font);
  const QString input = SelectedInputItem();
  const QString output = SelectedOutputItem();
  // Panel 2 of the owner's status bar shows the method and both file names.
  owner_.SetPanelText(2, QStringLiteral("Fitting method: ") + ComboBoxMethod->currentText() +
                             QStringLiteral("   Input file: ") + input + QStringLiteral("   Output file: ") + output);
  const int method = ComboBoxMethod->currentIndex();
  // No selection, or an index beyond the three methods, falls back to Gradient.
  CheckMethod(owner_, method >= 0 && method <= 2 ? static_cast<FitMethod>(method) : FitMethod::Gradient);

  // Written before the answer is OK: a run never starts on an older "IN.IN".
  // The old one stays whole when the new one cannot be written.
  const QByteArray control = input.toLocal8Bit() + "\r\n" + output.toLocal8Bit() + "\r\n";
  // The file holds two lines ending in CR LF, the input name then the output name; a nonzero code
  // shows the error box and closes as Rejected.
  if (const int code = WriteWholeFile(QStringLiteral("IN.IN"), control, {true, false}); code != 0) {
    ShowException(WriteError(code, QStringLiteral("IN.IN")));
    done(QDialog::Rejected);
    return;
  }
  // With no input file the dialog still closes, but as Rejected.
  done(input.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
}

void TStartCalcDlg::OnClickCalcel() { done(QDialog::Rejected); }

bool TStartCalcDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ComboBoxOutput || watched == ComboBoxOutput->lineEdit()) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Enter in the field adds the report name and is consumed, so it does not press the default
      // OK button.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        OnDblClickOutputFile();
        return true;
      }
      // Keys that would insert a character that cannot stand in a plain file
      // name are discarded; editing keys pass, whatever text they carry (on
      // X11 Delete carries U+007F).
      if (InsertsText(*key)) {
        for (QChar c : key->text()) {
          // One disallowed character discards the whole key.
          if (!IsReportNameChar(c)) return true;
        }
      }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched != ComboBoxOutput) {
      OnDblClickOutputFile();
    }
  }
  // Every other event goes on untouched.
  return QDialog::eventFilter(watched, event);
}

}  // namespace svx

/*
 * Routes every modal box through one Boxes object: a test's when one is installed, else a
 * function-static QtBoxes. Each public helper fills a BoxRequest, usually with BoxParent() as
 * parent, and calls Boxes::Current().Ask. QtBoxes::Ask picks the Qt dialog by kind, runs it with
 * exec, then gives the activation back to the parent's window. Parent choice reads file-level
 * state set from outside: the main and progress windows, and a stack of BoxOwner objects linked
 * through outer_. A pending give-back stays in givenBackTo until the window hides, another window
 * takes focus, or ActivationGivenBack consumes it.
 */
#include "Boxes.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QWindow>

#include "Application.h"

namespace svx {

namespace {

QtBoxes& QtBoxesInstance() {
  static QtBoxes boxes;
  return boxes;
}

// Null means the Qt boxes.
Boxes* installed = nullptr;
QPointer<QWidget> mainWindow;
QPointer<QWidget> progressWindow;
// The window whose next activation a box gives back.
QPointer<QWidget> givenBackTo;
// The command's owner that boxes stand over now.
BoxOwner* innermostOwner = nullptr;

// Declared ahead because GivenBackWatch calls it, while it in turn needs Watch() and so the class.
void DropGivenBack();

// A window that hides before its activation came takes none from the box:
// the next one is the user's.
class GivenBackWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false lets the Hide event reach the window as usual.
    if (event->type() == QEvent::Hide && watched == givenBackTo) DropGivenBack();
    return false;
  }
};

GivenBackWatch& Watch() {
  static GivenBackWatch watch;
  return watch;
}

void DropGivenBack() {
  // The QPointer is null once the window is destroyed, and then there is no filter left to remove.
  if (givenBackTo) givenBackTo->removeEventFilter(&Watch());
  givenBackTo = nullptr;
}

QMessageBox::StandardButton StandardButtonOf(BoxResult result) {
  switch (result) {
    case BoxResult::Ok: return QMessageBox::Ok;
    case BoxResult::Cancel: return QMessageBox::Cancel;
    case BoxResult::Yes: return QMessageBox::Yes;
    case BoxResult::No: return QMessageBox::No;
  }
  // Reached only for a value outside the enum.
  return QMessageBox::Cancel;
}

QList<BoxResult> ButtonsOf(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return {BoxResult::Ok};
    case BoxButtons::OkCancel: return {BoxResult::Ok, BoxResult::Cancel};
    case BoxButtons::Yes: return {BoxResult::Yes};
    case BoxButtons::YesNo: return {BoxResult::Yes, BoxResult::No};
    case BoxButtons::YesNoCancel: return {BoxResult::Yes, BoxResult::No, BoxResult::Cancel};
  }
  return {BoxResult::Ok};
}

// What closing the box with Esc or its close button gives: Cancel, else No,
// else the only button.
BoxResult EscapeResult(BoxButtons buttons) {
  const QList<BoxResult> all = ButtonsOf(buttons);
  if (all.contains(BoxResult::Cancel)) return BoxResult::Cancel;
  if (all.contains(BoxResult::No)) return BoxResult::No;
  // Example: YesNo gives No; Ok alone gives Ok; OkCancel and YesNoCancel give Cancel.
  return all.front();
}

// A box must not open beneath a stay-on-top window (the splash during
// start-up), where nobody could see or answer it.
bool StayOnTopWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) return true;
  }
  return false;
}

void KeepAboveStayOnTop(QWidget& dialog) {
  if (StayOnTopWindowShown()) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

BoxAnswer AskMessage(const BoxRequest& request) {
  QMessageBox box(request.Parent);
  ConfigureMessageBox(box, request);
  KeepAboveStayOnTop(box);
  box.exec();
  BoxAnswer answer;
  // The escape result is the starting answer, so closing the box without a button yields it.
  answer.Result = EscapeResult(request.Buttons);
  if (QAbstractButton* clicked = box.clickedButton()) {
    for (BoxResult r : ButtonsOf(request.Buttons)) {
      // The clicked button is matched back to its BoxResult; a button outside the requested set
      // leaves the escape result.
      if (box.standardButton(clicked) == StandardButtonOf(r)) answer.Result = r;
    }
  }
  return answer;
}

BoxAnswer AskFile(const BoxRequest& request) {
  QFileDialog dialog(request.Parent);
  ConfigureFileDialog(dialog, request);
  KeepAboveStayOnTop(dialog);
  BoxAnswer answer;
  // A rejected dialog, or an accepted one with no selection, leaves Result Cancel, an empty
  // FileName and FilterIndex 1.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
  answer.Result = BoxResult::Ok;
  answer.FileName = dialog.selectedFiles().front();
  answer.FilterIndex = SelectedFilterIndex(dialog);
  return answer;
}

BoxAnswer AskFont(const BoxRequest& request) {
  QFontDialog dialog(request.Font, request.Parent);
  if (!request.Caption.isEmpty()) dialog.setWindowTitle(request.Caption);
  KeepAboveStayOnTop(dialog);
  BoxAnswer answer;
  if (dialog.exec() == QDialog::Accepted) {
    answer.Result = BoxResult::Ok;
    answer.Font = dialog.selectedFont();
  }
  return answer;
}

BoxAnswer AskPrinter(const BoxRequest& request) {
  BoxAnswer answer;
  // Without a printer no dialog opens and the answer is Cancel.
  if (request.Printer == nullptr) return answer;
  int result = QDialog::Rejected;
  // Print uses the print dialog; any other kind routed here, PrinterSetup, uses the page set-up
  // dialog.
  if (request.Kind == BoxKind::Print) {
    QPrintDialog dialog(request.Printer, request.Parent);
    if (!request.Caption.isEmpty()) dialog.setWindowTitle(request.Caption);
    KeepAboveStayOnTop(dialog);
    result = dialog.exec();
  } else {
    QPageSetupDialog dialog(request.Printer, request.Parent);
    if (!request.Caption.isEmpty()) dialog.setWindowTitle(request.Caption);
    KeepAboveStayOnTop(dialog);
    result = dialog.exec();
  }
  if (result == QDialog::Accepted) answer.Result = BoxResult::Ok;
  return answer;
}

BoxAnswer AskWindow(const BoxRequest& request) {
  BoxAnswer answer;
  // Without a window nothing is shown: Cancel and ModalResult 0.
  if (request.Window == nullptr) return answer;
  KeepAboveStayOnTop(*request.Window);
  answer.ModalResult = request.Window->exec();
  // Any exec result other than Accepted, custom done() codes included, maps to Cancel; ModalResult
  // keeps the exact value.
  answer.Result = answer.ModalResult == QDialog::Accepted ? BoxResult::Ok : BoxResult::Cancel;
  return answer;
}

BoxRequest FileRequest(BoxKind kind, const FileDialogSpec& spec) {
  BoxRequest r;
  r.Kind = kind;
  r.Parent = BoxParent();
  r.Caption = spec.Title;
  r.Filter = spec.Filter;
  r.FilterIndex = spec.FilterIndex;
  r.InitialDir = spec.InitialDir;
  r.FileName = spec.FileName;
  r.DefaultExt = spec.DefaultExt;
  r.OverwritePrompt = spec.OverwritePrompt;
  return r;
}

bool RequestPrinterDialog(BoxKind kind, QPrinter& printer) {
  BoxRequest r;
  r.Kind = kind;
  r.Parent = BoxParent();
  r.Printer = &printer;
  return Boxes::Current().Ask(r).Result == BoxResult::Ok;
}

}  // namespace

// The Qt boxes are created on first use and live until the program ends.
Boxes& Boxes::Current() { return installed != nullptr ? *installed : QtBoxesInstance(); }

void Boxes::Install(Boxes* boxes) { installed = boxes; }

BoxAnswer QtBoxes::Ask(const BoxRequest& request) {
  // Taken before the dialog runs: if the parent is destroyed meanwhile, the QPointer turns null
  // and no give-back happens.
  const QPointer<QWidget> raiser = request.Parent;
  BoxAnswer answer;
  switch (request.Kind) {
    case BoxKind::Message: answer = AskMessage(request); break;
    case BoxKind::OpenFile:
    case BoxKind::SaveFile: answer = AskFile(request); break;
    case BoxKind::Font: answer = AskFont(request); break;
    case BoxKind::Print:
    case BoxKind::PrinterSetup: answer = AskPrinter(request); break;
    case BoxKind::Window: answer = AskWindow(request); break;
  }
  GiveActivationBack(raiser);
  return answer;
}

// Pushes itself onto the owner stack; window_ holds the top-level window, so passing a child
// widget counts as its window.
BoxOwner::BoxOwner(QWidget& window) : outer_(innermostOwner), window_(window.window()) { innermostOwner = this; }

// Pops by restoring the outer owner, so owners must end in reverse order of creation, as scoped
// locals do.
BoxOwner::~BoxOwner() { innermostOwner = outer_; }

QWidget* BoxParent() {
  if (progressWindow && progressWindow->isVisible()) return progressWindow;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (innermostOwner != nullptr && innermostOwner->window_ && innermostOwner->window_->isVisible()) {
    return innermostOwner->window_;
  }
  // The type test admits plain windows and dialogs and leaves out popups, tool windows and other
  // kinds.
  if (QWidget* active = QApplication::activeWindow();
      active != nullptr && active != mainWindow && active->isVisible() &&
      (active->windowType() == Qt::Window || active->windowType() == Qt::Dialog)) {
    return active;
  }
  // Before the main window shows (while it is created) a box stands alone,
  // centred on the screen.
  return mainWindow && mainWindow->isVisible() ? mainWindow.data() : nullptr;
}

void GiveActivationBack(QWidget* raiser) {
  if (raiser == nullptr) return;
  QWidget* window = raiser->window();
  // Nothing to give back when the window is hidden or already active.
  if (!window->isVisible() || window == QApplication::activeWindow()) return;
  // The focus-change connection is made once, on the first give-back, by this static initialiser.
  static const bool watching = [] {
    // Another window activated first (by the user) takes the give-back's place.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* now) {
      // Focus moving to the given-back window itself keeps the give-back; any other non-null
      // window drops it.
      if (now != nullptr && givenBackTo && givenBackTo->windowHandle() != now) DropGivenBack();
    });
    return true;
  }();
  (void)watching;
  // Only one give-back is pending at a time: the previous window loses its filter before the new
  // one is recorded.
  DropGivenBack();
  givenBackTo = window;
  window->installEventFilter(&Watch());
  window->raise();
  window->activateWindow();
}

bool ActivationGivenBack(const QWidget* window) {
  // A mismatch leaves the pending give-back in place for its own window.
  if (!givenBackTo || givenBackTo != window) return false;
  DropGivenBack();
  return true;
}

void SetMainWindowForBoxes(QWidget* window) { mainWindow = window; }

void SetProgressWindowForBoxes(QWidget* window) { progressWindow = window; }

QString MsgDlgCaption(MsgDlgType type) {
  switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("Warning");
    case MsgDlgType::Error: return QStringLiteral("Error");
    case MsgDlgType::Information: return QStringLiteral("Information");
    case MsgDlgType::Confirmation: return QStringLiteral("Confirm");
    case MsgDlgType::Custom: break;
  }
  // The custom type falls through to the application title.
  return ApplicationTitle();
}

BoxResult ShowMessageBox(const QString& caption, const QString& text, BoxIcon icon, BoxButtons buttons) {
  BoxRequest r;
  r.Kind = BoxKind::Message;
  r.Parent = BoxParent();
  r.Caption = caption;
  r.Text = text;
  r.Icon = icon;
  r.Buttons = buttons;
  return Boxes::Current().Ask(r).Result;
}

BoxResult MessageDlg(const QString& text, MsgDlgType type, BoxButtons buttons) {
  // The custom type keeps no icon.
  BoxIcon icon = BoxIcon::None;
  switch (type) {
    case MsgDlgType::Warning: icon = BoxIcon::Warning; break;
    case MsgDlgType::Error: icon = BoxIcon::Error; break;
    case MsgDlgType::Information: icon = BoxIcon::Information; break;
    case MsgDlgType::Confirmation: icon = BoxIcon::Question; break;
    case MsgDlgType::Custom: break;
  }
  return ShowMessageBox(MsgDlgCaption(type), text, icon, buttons);
}

BoxAnswer OpenFileDialog(const FileDialogSpec& spec) {
  return Boxes::Current().Ask(FileRequest(BoxKind::OpenFile, spec));
}

BoxAnswer SaveFileDialog(const FileDialogSpec& spec) {
  return Boxes::Current().Ask(FileRequest(BoxKind::SaveFile, spec));
}

BoxAnswer FontDialog(const QFont& preset) {
  BoxRequest r;
  r.Kind = BoxKind::Font;
  r.Parent = BoxParent();
  r.Font = preset;
  return Boxes::Current().Ask(r);
}

bool PrintDialog(QPrinter& printer) { return RequestPrinterDialog(BoxKind::Print, printer); }

bool PrinterSetupDialog(QPrinter& printer) { return RequestPrinterDialog(BoxKind::PrinterSetup, printer); }

int ShowModal(QDialog& window) {
  BoxRequest r;
  r.Kind = BoxKind::Window;
  // The window's own parent, not BoxParent, so it stands over whatever created it.
  r.Parent = window.parentWidget();
  r.Caption = window.windowTitle();
  r.Window = &window;
  return Boxes::Current().Ask(r).ModalResult;
}

QStringList QtNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Parts are read in pairs; a trailing description without patterns is dropped, and an empty
  // filter gives no filters. Example: "Data|*.DAT;*.SQD|All|*.*" becomes "Data (*.DAT *.SQD)" and
  // "All (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    // The dialog shows the description alone (HideNameFilterDetails).
    result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

int SelectedFilterIndex(const QFileDialog& dialog) {
  // With the patterns hidden the dialog names its choice without them.
  static const QRegularExpression patterns(QStringLiteral("\\s*\\([^()]*\\)$"));
  const QString selected = dialog.selectedNameFilter();
  const QStringList filters = dialog.nameFilters();
  for (qsizetype i = 0; i < filters.size(); ++i) {
    if (filters[i] == selected || QString(filters[i]).remove(patterns) == selected) return static_cast<int>(i) + 1;
  }
  // No match counts as the first filter.
  return 1;
}

void ConfigureMessageBox(QMessageBox& box, const BoxRequest& request) {
  box.setWindowTitle(request.Caption);
  // File names and other outside text must not be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(request.Text);
  switch (request.Icon) {
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  QMessageBox::StandardButtons standard;
  const QList<BoxResult> buttons = ButtonsOf(request.Buttons);
  for (BoxResult r : buttons) standard |= StandardButtonOf(r);
  box.setStandardButtons(standard);
  // The default is the set's first button (Ok or Yes) and escape follows EscapeResult; for
  // YesNoCancel, default Yes and escape Cancel.
  box.setDefaultButton(StandardButtonOf(buttons.front()));
  box.setEscapeButton(box.button(StandardButtonOf(EscapeResult(request.Buttons))));
}

void ConfigureFileDialog(QFileDialog& dialog, const BoxRequest& request) {
  const bool save = request.Kind == BoxKind::SaveFile;
  // Qt's own dialog everywhere, so that filters and options behave alike.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // The option is the negation of OverwritePrompt, so by default Qt asks nothing before
  // overwriting.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.Caption.isEmpty()) dialog.setWindowTitle(request.Caption);
  const QStringList filters = QtNameFilters(request.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // An index outside 1..count falls back to 1: FilterIndex 5 with two filters selects the first.
    const int index = request.FilterIndex >= 1 && request.FilterIndex <= filters.size() ? request.FilterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  if (!request.InitialDir.isEmpty()) dialog.setDirectory(request.InitialDir);
  if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
  // Set even when empty, which appends nothing to a name typed without a suffix.
  dialog.setDefaultSuffix(request.DefaultExt);
}

}  // namespace svx

/*
 * Implements the editor window and the text helpers it relies on. Bytes read from disk go through
 * DecodeText, which keeps UTF-8 only when it round-trips exactly and otherwise uses the 8-bit set;
 * the result is stored in encoding_ so that WriteTextFile encodes back in the same set and writes
 * through WholeFileWriter. Save and Save As share WriteTextFile, and Save As first settles the
 * filter and extension, asks before overwriting and copies a report's plot files to the new base
 * name. The editor's signals drive the main window's status panels: panel 0 shows the caret's line
 * and column, and panel 1 shows the modified mark. The find dialog calls back through OnFind into
 * a forward-only search.
 */
#include "MDIEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "Application.h"
#include "Boxes.h"
#include "Errors.h"
#include "PrintedText.h"
#include "QtHost.h"
#include "RegularFile.h"
#include "ReportNames.h"
#include "WholeFile.h"

namespace svx {

namespace {

// The name a window has before any file is chosen; FileSaveItemClick compares against it to send a
// first save to Save As.
const char* const kUntitled = "Untitled";
// Caption and pattern pairs separated by '|'; the first three patterns line up with
// kSaveFilterExts, so filter index 1 to 3 maps to .dat, .sqd and .out, and index 4 is all files.
const char* const kSaveFilter =
    "Input file (*.dat)|*.dat|Input file (*.sqd)|*.sqd|Output file (*.out)|*.out|All files|*.*";
// Extensions of the plot files that sit beside a report under its base name; CopyPlotFiles tries
// each one in turn.
const char* const kPlotFileExts[] = {".TTC", ".PFP", ".RAC"};
// The extensions of the save filters 1 to 3.
const char* const kSaveFilterExts[] = {".DAT", ".SQD", ".OUT"};

// Everything after the last '/', or the whole name when there is none, since lastIndexOf then
// gives -1 and mid(0) returns all of it: "C:/runs/a.out" gives "a.out". Backslashes are not split
// on.
QString BareName(const QString& fileName) { return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1); }

// A monospace font: the style hint lets Qt pick another fixed-pitch family when the named one is
// missing. Callers set the size.
QFont EditorFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// Decoding with the initial byte-order mark kept, so that it is written back.
QString Decode(const QByteArray& bytes, const QString& charset, bool* ok = nullptr) {
  // The charset name reaches the decoder as Latin-1 bytes; an unknown name leaves the decoder
  // invalid, which shows up as ok being false below rather than as an exception.
  QStringDecoder decoder(charset.toLatin1().constData(), QStringConverter::Flag::ConvertInitialBom);
  const QString text = decoder(bytes);
  // ok is written only when the caller asks for it, and it is false both for a name Qt does not
  // know and for bytes that are not valid in the set.
  if (ok != nullptr) *ok = decoder.isValid() && !decoder.hasError();
  return text;
}

// Gives the text's bytes in the charset, or nullopt when the set is unknown, a character has no
// code, or the bytes do not decode back to the same text.
std::optional<QByteArray> Encode(const QString& text, const QString& charset) {
  QStringEncoder encoder(charset.toLatin1().constData());
  QByteArray bytes = encoder(text);
  if (!encoder.isValid() || encoder.hasError()) return std::nullopt;
  // A character set may map a character to a look-alike: only an exact way
  // back counts.
  bool ok = false;
  // The decode uses the same charset and its own validity check, so a mismatch and a decode error
  // both reject the bytes.
  if (Decode(bytes, charset, &ok) != text || !ok) return std::nullopt;
  return bytes;
}

// Whole or not at all; in place where the folder takes no temporary file.
constexpr WholeFileOptions kEditorWrite{false, true};

// "U+03B1" for the character's code point.
QString CodePoint(const QString& character) {
  // An empty string counts as code 0; otherwise only the first code point is used, and toUcs4
  // joins a surrogate pair into one code above FFFF.
  const uint code = character.isEmpty() ? 0 : character.toUcs4().value(0);
  // At least four hex digits, zero-padded, then upper-cased: 0x3b1 becomes "U+03B1", and 0x1f600
  // keeps five digits as "U+1F600".
  return QStringLiteral("U+%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

// True when both names lead to the same file on disk; the error_code overload does not throw, so a
// missing file or other failure reads as false.
bool SameFile(const QString& a, const QString& b) {
  std::error_code ec;
  return std::filesystem::equivalent(QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString(), ec);
}

// The box text of a file the editor could not write, `reason` saying why.
QString CannotCreateText(const QString& name, const QString& reason) {
  return QStringLiteral("Cannot create file \"%1\". %2").arg(name, reason);
}

// Writes `bytes` to `path` whole or not at all: empty, or the box text that
// names the file as `name`.
QString WriteEditorFile(const QString& path, const QString& name, const QByteArray& bytes) {
  // The writer gets kEditorWrite; Commit runs only when Write succeeded, so a failed write is
  // reported with its own code.
  WholeFileWriter out(path, kEditorWrite);
  int code = out.Write(bytes);
  if (code == 0) code = out.Commit();
  // kTargetDamaged means the old contents were lost as well, so the text names the cause from
  // DamageCause rather than from the returned code.
  if (code == kTargetDamaged) {
    return CannotCreateText(name, SystemErrorText(out.DamageCause()) +
                                      QStringLiteral(", and its old contents could not be put back: the file "
                                                     "is damaged"));
  }
  // Any other nonzero code becomes system error text; 0 means the file was written and gives an
  // empty string.
  return code == 0 ? QString() : CannotCreateText(name, SystemErrorText(code));
}

void ShowFileError(const QString& text) { ShowException(EInOutError(0, text.toLocal8Bit().toStdString())); }

// The report's plot files that exist beside the old name go beside the new
// one. A copy that fails gets its box, and the others and the report's own
// save still go ahead: one plot file does not stop the save asked for.
void CopyPlotFiles(const QString& oldBase, const QString& newBase) {
  for (const char* ext : kPlotFileExts) {
    const QString from = oldBase + QLatin1String(ext);
    const QString to = newBase + QLatin1String(ext);
    // A missing plot file is no error, and a target that is the same file as the source is skipped
    // so that a file is never copied onto itself.
    if (!QFileInfo(from).isFile() || SameFile(from, to)) continue;
    QString error;
    try {
      // The source is read whole; a read failure throws EInOutError, which is caught below so that
      // it gets a box just as a write failure does.
      error = WriteEditorFile(to, to, ReadWholeFileOrFail(from));
    } catch (const EInOutError& e) {
      error = CannotCreateText(to, QString::fromLocal8Bit(e.what()));
    }
    if (!error.isEmpty()) ShowFileError(error);
  }
}

// The action is owned by `owner` and added to `menu`; the object name lets it be found by name.
QAction* NewAction(QWidget* owner, QMenu* menu, const char* name, const char* caption) {
  auto* a = new QAction(QString::fromLatin1(caption), owner);
  a->setObjectName(QString::fromLatin1(name));
  menu->addAction(a);
  return a;
}

// The separator belongs to the menu and gets a name like the other items.
QAction* NewSeparator(QMenu* menu, const char* name) {
  QAction* a = menu->addSeparator();
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

// The find dialog.

TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FindDialog"));
  setWindowTitle(QStringLiteral("Find"));
  // Modeless, so the user can keep editing while it is open; EditFindItemClick only shows and
  // raises it.
  setModal(false);

  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  FindEdit = new QLineEdit(this);
  FindEdit->setObjectName(QStringLiteral("FindEdit"));
  FindEdit->setMinimumWidth(220);
  label->setBuddy(FindEdit);
  WholeWordBox = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  WholeWordBox->setObjectName(QStringLiteral("WholeWordBox"));
  MatchCaseBox = new QCheckBox(QStringLiteral("Match &case"), this);
  MatchCaseBox->setObjectName(QStringLiteral("MatchCaseBox"));

  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  UpButton = new QRadioButton(QStringLiteral("&Up"), direction);
  DownButton = new QRadioButton(QStringLiteral("&Down"), direction);
  DownButton->setChecked(true);
  auto* directionRow = new QHBoxLayout(direction);
  directionRow->addWidget(UpButton);
  directionRow->addWidget(DownButton);

  FindNextButton = new QPushButton(QStringLiteral("&Find Next"), this);
  FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
  // The default button, so Enter in the line edit runs Find Next.
  FindNextButton->setDefault(true);
  FindNextButton->setEnabled(false);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));

  // Four columns: the label, the field spanning two columns, then the buttons; the direction box
  // spans rows 1 and 2 of column 2.
  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(FindEdit, 0, 1, 1, 2);
  grid->addWidget(FindNextButton, 0, 3);
  grid->addWidget(WholeWordBox, 1, 0, 1, 2);
  grid->addWidget(direction, 1, 2, 2, 1);
  grid->addWidget(CancelButton, 1, 3);
  grid->addWidget(MatchCaseBox, 2, 0, 1, 2);
  // Fixed at the laid-out size, so the dialog cannot be resized.
  setFixedSize(sizeHint());

  // As in the system's dialog: nothing to find, no Find Next.
  connect(FindEdit, &QLineEdit::textChanged, this,
          [this](const QString& text) { FindNextButton->setEnabled(!text.isEmpty()); });
  connect(FindNextButton, &QPushButton::clicked, this, [this] {
    // OnFind may be empty, and a click then does nothing.
    if (OnFind) OnFind();
  });
  // Cancel only closes the dialog; it stays a child of the form and keeps its text for the next
  // Find.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
}

QString TFindDialog::FindText() const { return FindEdit->text(); }
bool TFindDialog::WholeWord() const { return WholeWordBox->isChecked(); }
bool TFindDialog::MatchCase() const { return MatchCaseBox->isChecked(); }

// Text and bytes.

QString EightBitCharsetName() {
  // Computed once per process: the function-local static is set up on the first call and reused
  // after that.
  static const QString name = [] {
    const QString windows = QStringLiteral("windows-1250");
    QByteArray all(256, '\0');
    // Every byte value from 0 to 255 in order, so the round trip checks the whole table.
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    bool ok = false;
    const QString text = Decode(all, windows, &ok);
    // Encode is tried only when the decode was valid; Encode itself decodes again and compares.
    const std::optional<QByteArray> back = ok ? Encode(text, windows) : std::nullopt;
    // windows-1250 is kept only if all 256 bytes come back unchanged; otherwise ISO-8859-1 is
    // used, which maps each byte to the code point of the same value.
    return back && *back == all ? windows : QStringLiteral("ISO-8859-1");
  }();
  return name;
}

QString CharsetName(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : EightBitCharsetName();
}

DecodedText DecodeText(const QByteArray& bytes) {
  bool ok = false;
  QString text = Decode(bytes, CharsetName(TextEncoding::Utf8), &ok);
  // UTF-8 is chosen only when the decode has no error and re-encoding gives the very same bytes;
  // for example, a file holding a lone 0xE9 byte fails this test and is read as 8-bit.
  if (ok && text.toUtf8() == bytes) return {text, TextEncoding::Utf8};
  // The 8-bit decode is not checked here.
  return {Decode(bytes, EightBitCharsetName()), TextEncoding::EightBit};
}

std::optional<QByteArray> EncodeText(const QString& text, TextEncoding encoding, QString* unwritable) {
  const QString charset = CharsetName(encoding);
  // In the common case the whole text encodes and the search below is skipped.
  if (std::optional<QByteArray> bytes = Encode(text, charset)) return bytes;
  // The first character that has no code.
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A high surrogate followed by another unit is tried as a pair, so a character beyond the BMP
    // is tested whole; a high surrogate at the last position is tried alone.
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString one = text.mid(i, length);
    if (!Encode(one, charset)) {
      if (unwritable != nullptr) *unwritable = one;
      return std::nullopt;
    }
    // Skips the low surrogate of a pair: together with the loop's ++i, i advances by length.
    i += length - 1;
  }
  // Every character encodes on its own but the whole text did not, so there is no single culprit
  // and unwritable is emptied.
  if (unwritable != nullptr) unwritable->clear();
  return std::nullopt;
}

// Extensions are compared with their dot, upper-cased and cut to four characters: "run.data" gives
// ".DATA", cut to ".DAT", which is filter 1.
int SaveFilterIndexFor(const QString& fileName) {
  const QString ext = ExtractFileExt(fileName).toUpper().left(4);
  for (int i = 0; i < 3; ++i) {
    if (ext == QLatin1String(kSaveFilterExts[i])) return i + 1;
  }
  // No match, or no extension, gives 4, the all-files filter.
  return 4;
}

QString SavedFileName(const QString& typed, int filterIndex) {
  // A typed extension is the user's choice: replacing it would save a report
  // as an input of the same name.
  if (!ExtractFileExt(typed).isEmpty() || filterIndex < 1 || filterIndex > 3) return typed;
  // Filter 4 or an index out of range adds nothing. For example, "case1" with filter 2 becomes
  // "case1.SQD", while "case1.txt" stays as typed.
  return typed + QLatin1String(kSaveFilterExts[filterIndex - 1]);
}

QString ReportBaseName(const QString& fullPath) {
  // The path goes to ReportBase as local 8-bit bytes and comes back through decodeName, the same
  // conversion QFile uses for file names.
  return QFile::decodeName(QByteArray::fromStdString(ReportBase(QFile::encodeName(fullPath).toStdString())));
}

// The editor window.

TEditForm::TEditForm(TMainForm& owner) : owner_(owner) {
  setObjectName(QStringLiteral("EditForm"));

  Editor = new QTextEdit(this);
  Editor->setObjectName(QStringLiteral("Editor"));
  // Plain text only: pasted rich text arrives without its formatting.
  Editor->setAcceptRichText(false);
  Editor->setFrameStyle(QFrame::NoFrame);
  QFont font = EditorFont();
  // A pixel size for the empty window; OpenFile later switches to 10 points.
  font.setPixelSize(15);
  Editor->setFont(font);
  QPalette palette = Editor->palette();
  // White background and black text, whatever the desktop theme.
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  // The selection stays visible while the find dialog has the focus.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  Editor->setPalette(palette);
  // The context menu is PopupMenu1, connected below, instead of QTextEdit's own.
  Editor->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter catches Shift+Enter; see eventFilter.
  Editor->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Editor);

  // The menus must exist before SetWordWrap, which sets the check of CharacterWordwrapItem.
  BuildMenus();
  // Starts without wrapping, so the horizontal scroll bar shows as needed and the menu item is
  // unchecked.
  SetWordWrap(false);

  FindDialog = new TFindDialog(this);
  // The dialog is a child of the form and reaches it only through this callback.
  FindDialog->OnFind = [this] { FindDialogInEditor(); };

  // Text edits and changes of the modified state both refresh panel 1, so undoing back to the
  // saved state clears the mark through modificationChanged.
  connect(Editor, &QTextEdit::textChanged, this, &TEditForm::RichEditChange);
  connect(Editor->document(), &QTextDocument::modificationChanged, this, &TEditForm::RichEditChange);
  // Caret moves and selection changes both refresh panel 0.
  connect(Editor, &QTextEdit::cursorPositionChanged, this, &TEditForm::EditorSelectionChange);
  connect(Editor, &QTextEdit::selectionChanged, this, &TEditForm::EditorSelectionChange);
  // The shortcut of Delete works as soon as there is a selection, not only
  // after the menu was opened.
  connect(Editor, &QTextEdit::selectionChanged, this, &TEditForm::EditItemClick);
  connect(Editor, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(Editor->viewport()->mapToGlobal(at)); });

  // The main window wraps this widget in an MDI subwindow sized 590 by 346; the returned window
  // carries the activation signal used next.
  QMdiSubWindow* window = owner_.AddMdiChild(this, QSize(590, 346));
  // The panels show the window that has just become active.
  connect(window, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates before, Qt::WindowStates now) {
            // Only the change into the active state counts, so the panels are not rewritten while
            // the window simply stays active.
            if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) {
              EditorSelectionChange();
              ShowModifiedFlag();
            }
          });
  // Runs after the subwindow exists, so the first caption and panels belong to this window.
  FormCreate();
}

TEditForm::~TEditForm() {
  // Nothing reaches the status bar while the window goes.
  disconnect(Editor, nullptr, this, nullptr);
  disconnect(Editor->document(), nullptr, this, nullptr);
}

void TEditForm::BuildMenus() {
  // The menus are owned by the form; the main window takes them through MergedFileMenu and
  // MergedMenus.
  auto menu = [this](const char* name, const char* caption) {
    auto* m = new QMenu(QString::fromLatin1(caption), this);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // Save and Save As answer whether they wrote; the menu does not ask.
  auto item = [this]<class Result>(QMenu* m, const char* name, const char* caption, Result (TEditForm::*handler)(),
                                   const QKeySequence& shortcut = {}) {
    // A BoxOwner on this form is held for the whole call to the handler.
    QAction* a = NewAction(this, m, name, caption);
    // The empty QKeySequence default leaves an item with no shortcut.
    a->setShortcut(shortcut);
    connect(a, &QAction::triggered, this, [this, handler] {
      const BoxOwner boxes(*this);
      (this->*handler)();
    });
    return a;
  };

  FileItem = menu("FileItem", "&File");
  FileNewItem = item(FileItem, "FileNewItem", "&New", &TEditForm::FileNewItemClick);
  FileOpenItem = item(FileItem, "FileOpenItem", "&Open...", &TEditForm::FileOpenItemClick);
  FileCloseItem = item(FileItem, "FileCloseItem", "&Close", &TEditForm::FileCloseItemClick);
  CloseAll = item(FileItem, "CloseAll", "C&lose All", &TEditForm::CloseAllClick);
  FileSaveItem = item(FileItem, "FileSaveItem", "&Save", &TEditForm::FileSaveItemClick);
  FileSaveasItem = item(FileItem, "FileSaveasItem", "Save &as...", &TEditForm::FileSaveasItemClick);
  FilePrintItem = item(FileItem, "FilePrintItem", "&Print", &TEditForm::FilePrintItemClick);
  SetHint(FilePrintItem, QStringLiteral("Print current file"));
  FilePrintersetupItem = item(FileItem, "FilePrintersetupItem", "Prin&ter setup...",
                              &TEditForm::FilePrintersetupItemClick);
  // Separators get names N1 to N6, like the other items.
  N1 = NewSeparator(FileItem, "N1");
  FileExitItem = item(FileItem, "FileExitItem", "E&xit", &TEditForm::FileExitItemClick);

  EditItem = menu("EditItem", "&Edit");
  EditUndoItem = item(EditItem, "EditUndoItem", "&Undo", &TEditForm::EditUndoItemClick, Qt::CTRL | Qt::Key_Z);
  N2 = NewSeparator(EditItem, "N2");
  EditCutItem = item(EditItem, "EditCutItem", "Cu&t", &TEditForm::EditCutItemClick, Qt::CTRL | Qt::Key_X);
  EditCopyItem = item(EditItem, "EditCopyItem", "&Copy", &TEditForm::EditCopyItemClick, Qt::CTRL | Qt::Key_C);
  EditPasteItem = item(EditItem, "EditPasteItem", "&Paste", &TEditForm::EditPasteItemClick, Qt::CTRL | Qt::Key_V);
  EditDeleteItem =
      item(EditItem, "EditDeleteItem", "De&lete", &TEditForm::EditDeleteItemClick, Qt::CTRL | Qt::Key_D);
  N3 = NewSeparator(EditItem, "N3");
  EditSelectallItem =
      item(EditItem, "EditSelectallItem", "Select &all", &TEditForm::EditSelectallItemClick, Qt::CTRL | Qt::Key_A);
  N4 = NewSeparator(EditItem, "N4");
  EditFindItem = item(EditItem, "EditFindItem", "&Find...", &TEditForm::EditFindItemClick, Qt::CTRL | Qt::Key_F);
  // The enabled states are refreshed just before the menu opens, so Paste reflects the clipboard
  // at that moment.
  connect(EditItem, &QMenu::aboutToShow, this, &TEditForm::EditItemClick);

  // Alt+C is the main window's Compute.
  CharacterItem = menu("CharacterItem", "Ch&aracter");
  // The group makes the three alignment items exclusive: checking one unchecks the others.
  alignGroup_ = new QActionGroup(this);
  auto align = [this](const char* name, const char* caption) {
    QAction* a = NewAction(this, CharacterItem, name, caption);
    a->setCheckable(true);
    alignGroup_->addAction(a);
    // The item itself is captured, so that AlignClick can tell which one was chosen.
    connect(a, &QAction::triggered, this, [this, a] { AlignClick(a); });
    return a;
  };
  CharacterLeftItem = align("CharacterLeftItem", "&Left");
  CharacterRightItem = align("CharacterRightItem", "&Right");
  CharacterCenterItem = align("CharacterCenterItem", "&Center");
  // Left matches the editor's starting alignment.
  CharacterLeftItem->setChecked(true);
  N5 = NewSeparator(CharacterItem, "N5");
  CharacterWordwrapItem =
      item(CharacterItem, "CharacterWordwrapItem", "&Word wrap", &TEditForm::CharacterWordwrapItemClick);
  // SetWordWrap keeps this check in step with the editor's wrap mode.
  CharacterWordwrapItem->setCheckable(true);
  N6 = NewSeparator(CharacterItem, "N6");
  CharacterFontItem = item(CharacterItem, "CharacterFontItem", "&Font...", &TEditForm::CharacterFontItemClick);

  // The context menu has no title and reuses the Edit handlers; it has no Delete or Select all
  // items.
  PopupMenu1 = menu("PopupMenu1", "");
  PopupUndoItem = item(PopupMenu1, "PopupUndoItem", "&Undo", &TEditForm::EditUndoItemClick);
  PopupCutItem = item(PopupMenu1, "PopupCutItem", "Cu&t", &TEditForm::EditCutItemClick);
  PopupCopyItem = item(PopupMenu1, "PopupCopyItem", "&Copy", &TEditForm::EditCopyItemClick);
  PopupPasteItem = item(PopupMenu1, "PopupPasteItem", "&Paste", &TEditForm::EditPasteItemClick);
  PopupFindItem = item(PopupMenu1, "PopupFindItem", "&Find", &TEditForm::EditFindItemClick);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TEditForm::EditItemClick);
}

void TEditForm::FormCreate() {
  // The hint display is the main window's: menu hints show in its status bar
  // for as long as the program runs.
  SetFileName(QString::fromLatin1(kUntitled));
  // Fills both panels at once, so a new window does not show another window's caret or mark.
  EditorSelectionChange();
  ShowModifiedFlag();
}

QString TEditForm::FullPath(const QString& name) const {
  // A relative name is resolved against the program's folder, not the current directory:
  // "case1.dat" becomes that folder's case1.dat.
  return QFileInfo(name).isAbsolute() ? name : QDir(owner_.Host().ProgramDir()).filePath(name);
}

void TEditForm::SetFileName(const QString& name) {
  FileName = name;
  QString caption = BareName(name);
  // Only report names get the suffix, and only while the owner's OpeningRunResults flag is set.
  if (IsReportFileName(name) && owner_.OpeningRunResults) {
    caption += QStringLiteral("  for  ") + owner_.LastRunInputName;
  }
  setWindowTitle(caption);
}

bool TEditForm::OpenFile(const QString& name, OpenFailureBox box) {
  // A file that cannot be read gives nullopt here; a failure after the file is open throws out of
  // this call, with the window unchanged.
  const std::optional<QByteArray> bytes = ReadWholeFile(FullPath(name));
  if (!bytes) {
    const QString text = QStringLiteral("Cannot open file '") + BareName(name) + QLatin1Char('\'');
    if (box == OpenFailureBox::Show) {
      // The text is cut to 255 characters for the box.
      ShowMessageBox(QStringLiteral("Open File"), text.left(255), BoxIcon::Warning, BoxButtons::Ok);
    }
    return false;
  }
  DecodedText decoded = DecodeText(*bytes);
  // Lines end as the text's blocks do; they are written back with CR LF.
  decoded.Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  decoded.Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

  FileName = name;
  owner_.LastEditorFileName = name;
  // Each open resets the font, wrapping and character format, so settings from an earlier file do
  // not carry over.
  QFont font = EditorFont();
  font.setPointSize(10);
  Editor->setFont(font);
  SetWordWrap(false);
  Editor->setCurrentCharFormat(QTextCharFormat());
  // Remembered so that the save writes in the set the file came in.
  encoding_ = decoded.Encoding;
  // A freshly loaded file clears any pending overwrite question from an earlier Save As.
  overwriteUnconfirmed_ = false;
  // setPlainText also clears the undo history, so undo cannot step back into the previous file.
  Editor->setPlainText(decoded.Text);
  Editor->moveCursor(QTextCursor::Start);
  Editor->setFocus();
  // Loading counts as a change to the document, so the flag is cleared after it.
  Editor->document()->setModified(false);
  SetFileName(name);
  ShowModifiedFlag();
  return true;
}

void TEditForm::FileNewItemClick() {
  owner_.FileNewItemClick();
  owner_.SetPanelText(1, QString());
}

void TEditForm::FileOpenItemClick() { owner_.FileOpenItemClick(); }

void TEditForm::FileCloseItemClick() { close(); }

void TEditForm::CloseAllClick() { owner_.CloseAllClick(); }

bool TEditForm::FileSaveItemClick() {
  // A window with no file yet goes straight to Save As.
  if (FileName == QLatin1String(kUntitled)) return FileSaveasItemClick();
  // After a Save As whose overwrite question was declined, a plain Save asks again, but only while
  // the target still exists.
  if (overwriteUnconfirmed_ && QFileInfo::exists(FullPath(FileName))) {
    if (MessageDlg(QStringLiteral("OK to overwrite %1").arg(FileName), MsgDlgType::Confirmation,
                   BoxButtons::YesNoCancel) != BoxResult::Yes) {
      // On No or Cancel nothing is written and the flag stays set.
      return false;
    }
  }
  overwriteUnconfirmed_ = false;
  return WriteTextFile();
}

bool TEditForm::FileSaveasItemClick() {
  FileDialogSpec spec;
  spec.Filter = QString::fromLatin1(kSaveFilter);
  // The dialog opens on the filter matching the current extension: a .OUT name preselects filter
  // 3.
  spec.FilterIndex = SaveFilterIndexFor(FileName);
  spec.InitialDir = owner_.Host().ProgramDir();
  spec.FileName = FileName;
  owner_.LastEditorFileName = FileName;
  // Taken before the dialog, since FileName is replaced by the chosen name below.
  const bool oldIsReport = IsReportFileName(FileName);
  const QString oldBase = ReportBaseName(FullPath(FileName));

  const BoxAnswer answer = SaveFileDialog(spec);
  if (answer.Result != BoxResult::Ok) return false;
  const QString chosen = SavedFileName(answer.FileName, answer.FilterIndex);

  // The name and caption change before the overwrite question, so declining leaves the window
  // under the new name with nothing written, and overwriteUnconfirmed_ makes the next Save ask
  // again.
  FileName = chosen;
  // The caption is the bare name, without the run suffix that SetFileName can add.
  setWindowTitle(BareName(chosen));
  owner_.LastEditorFileName = BareName(chosen);
  const QFileInfo target(FullPath(chosen));
  // An existing folder with that name is not asked about.
  if (target.exists() && !target.isDir()) {
    overwriteUnconfirmed_ = true;
    if (MessageDlg(QStringLiteral("OK to overwrite %1").arg(chosen), MsgDlgType::Confirmation,
                   BoxButtons::YesNoCancel) != BoxResult::Yes) {
      return false;
    }
  }
  overwriteUnconfirmed_ = false;
  // Plot files are copied only when the old name was a report, from its base to the new name's
  // base, before the report itself is written.
  if (oldIsReport) CopyPlotFiles(oldBase, ReportBaseName(FullPath(chosen)));
  return WriteTextFile();
}

bool TEditForm::WriteTextFile() {
  // Blocks are the text's lines; every break between them is a CR LF.
  QString text = Editor->document()->toRawText();
  // toRawText keeps block breaks as U+2029, and each one becomes CR LF, so three blocks give two
  // line breaks and the last line has no line end.
  text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
  QString unwritable;
  const std::optional<QByteArray> bytes = EncodeText(text, encoding_, &unwritable);
  QString error;
  if (!bytes) {
    // The box names the first character that has no code, its code point and the set's name.
    error = QStringLiteral("Cannot save file \"%1\": the character \"%2\" (%3) cannot be written in its "
                           "character set (%4)")
                .arg(FileName, unwritable, CodePoint(unwritable), CharsetName(encoding_));
  } else {
    error = WriteEditorFile(FullPath(FileName), FileName, *bytes);
  }
  // On failure the document stays modified, so closing still asks to save.
  if (!error.isEmpty()) {
    ShowFileError(error);
    ShowModifiedFlag();
    return false;
  }
  Editor->document()->setModified(false);
  ShowModifiedFlag();
  return true;
}

QPrinter& TEditForm::Printer() {
  // Made on first use and kept, so printer-setup choices last across the prints of this window.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TEditForm::FilePrintItemClick() {
  QPrinter& printer = Printer();
  // If the dialog is cancelled, nothing prints.
  if (!PrintDialog(printer)) return;
  // The file name becomes the print job's name.
  printer.setDocName(FileName);
  // A copy of the text is printed: the editor keeps its layout, undo steps
  // and modified state.
  PrintInColumns(*Editor->document(), EditorFont(), printer);
}

// Uses the same lazily made printer, so the choices made here apply to the next print.
void TEditForm::FilePrintersetupItemClick() { PrinterSetupDialog(Printer()); }

void TEditForm::FileExitItemClick() { owner_.FileExitItemClick(); }

void TEditForm::EditUndoItemClick() { Editor->undo(); }
void TEditForm::EditCutItemClick() { Editor->cut(); }
void TEditForm::EditCopyItemClick() { Editor->copy(); }
void TEditForm::EditPasteItemClick() { Editor->paste(); }

// Removes the selection only; with no selection, removeSelectedText changes nothing.
void TEditForm::EditDeleteItemClick() {
  QTextCursor cursor = Editor->textCursor();
  cursor.removeSelectedText();
  Editor->setTextCursor(cursor);
}

void TEditForm::EditSelectallItemClick() { Editor->selectAll(); }

void TEditForm::EditFindItemClick() {
  // Show, raise and activate: a dialog that is already open comes to the front with the focus.
  FindDialog->show();
  FindDialog->raise();
  FindDialog->activateWindow();
}

void TEditForm::EditItemClick() {
  // The clipboard is read each time; null mime data counts as no text.
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  const bool clipboardText = clip != nullptr && clip->hasText();
  EditPasteItem->setEnabled(clipboardText);
  PopupPasteItem->setEnabled(clipboardText);
  const bool selection = Editor->textCursor().hasSelection();
  // Cut, Copy and Delete in both menus follow the selection; Undo, Select all and Find are not
  // touched here.
  for (QAction* a : {EditCutItem, EditCopyItem, EditDeleteItem, PopupCutItem, PopupCopyItem}) a->setEnabled(selection);
}

void TEditForm::AlignClick(QAction* sender) {
  sender->setChecked(true);
  // QTextEdit applies the alignment to the current paragraph or to the selected ones.
  if (sender == CharacterLeftItem) Editor->setAlignment(Qt::AlignLeft);
  if (sender == CharacterRightItem) Editor->setAlignment(Qt::AlignRight);
  if (sender == CharacterCenterItem) Editor->setAlignment(Qt::AlignHCenter);
}

void TEditForm::SetWordWrap(bool on) {
  // Wrapping at the widget width hides the horizontal bar, since no line is wider than the view;
  // without wrapping the bar appears when a line is too wide.
  Editor->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  Editor->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The menu check follows the mode, whether the change came from the menu or from OpenFile.
  CharacterWordwrapItem->setChecked(on);
}

// A toggle: any wrapping mode counts as on, so it switches wrapping off.
void TEditForm::CharacterWordwrapItemClick() { SetWordWrap(Editor->lineWrapMode() == QTextEdit::NoWrap); }

void TEditForm::CharacterFontItemClick() {
  // The dialog knows installed families and whole point sizes only: it is
  // preset with the family that shows the editor's font ("Courier New" is a
  // stand-in's name) at its size in points.
  const QFont own = Editor->font();
  // QFontInfo reports the font that was actually matched, which can differ from the family that
  // was asked for.
  const QFontInfo shown(own);
  QFont preset = own;
  preset.setFamily(shown.family());
  // Whole points, as the dialog needs: a new window's 15-pixel font becomes the point size that
  // QFontInfo reports for it.
  preset.setPointSize(shown.pointSize());
  const BoxAnswer answer = FontDialog(preset);
  if (answer.Result != BoxResult::Ok) return;
  // The preset taken as it stands is the editor's own font, exactly.
  const QFont& chosen = answer.Font;
  // Only the family (ignoring case), size, weight, italic, underline and strike-out are compared;
  // if all of them match, the editor's exact font is kept rather than the rounded preset.
  const bool unchanged = chosen.family().compare(preset.family(), Qt::CaseInsensitive) == 0 &&
                         chosen.pointSize() == preset.pointSize() && chosen.weight() == preset.weight() &&
                         chosen.italic() == preset.italic() && chosen.underline() == preset.underline() &&
                         chosen.strikeOut() == preset.strikeOut();
  QTextCharFormat format;
  format.setFont(unchanged ? own : chosen);
  // Merging applies the font to the selection when there is one.
  Editor->mergeCurrentCharFormat(format);
}

void TEditForm::FindDialogInEditor() {
  QTextDocument::FindFlags options;
  if (FindDialog->WholeWord()) options |= QTextDocument::FindWholeWords;
  if (FindDialog->MatchCase()) options |= QTextDocument::FindCaseSensitively;
  // Forward only, from the end of the selection; no wrap-around.
  QTextCursor from = Editor->textCursor();
  // Starting at the end of the selection means a Find Next after a match moves past it instead of
  // finding it again.
  from.setPosition(from.selectionEnd());
  const QTextCursor found = Editor->document()->find(FindDialog->FindText(), from, options);
  // No match leaves the cursor and focus as they were, with no message.
  if (found.isNull()) return;
  // The focus goes back to the editor so that the match shows as selected text.
  Editor->setFocus();
  Editor->setTextCursor(found);
}

void TEditForm::EditorSelectionChange() {
  const QTextCursor cursor = Editor->textCursor();
  const QTextBlock block = cursor.block();
  // Without wrapping, a line is a block and the column counts from the start of the block.
  int line = block.blockNumber();
  int column = cursor.position() - block.position();
  if (Editor->lineWrapMode() != QTextEdit::NoWrap) {
    // The edit control counts the lines on the screen.
    Editor->document()->documentLayout()->blockBoundingRect(block);
    line = 0;
    for (QTextBlock b = Editor->document()->begin(); b.isValid() && b != block; b = b.next()) {
      // A block that has no laid-out lines still counts as one line.
      line += std::max(1, b.layout()->lineCount());
    }
    // When wrapping, the column is relative to the screen line: in a block that wraps after 80
    // characters, offset 85 is on the block's second screen line, column 6 once 1 is added.
    const QTextLine row = block.layout()->lineForTextPosition(column);
    if (row.isValid()) {
      line += row.lineNumber();
      column -= row.textStart();
    }
  }
  // Numbers are shown from 1 and padded to width 3, so the start of the text shows "Line:   1
  // Col:   1".
  owner_.SetPanelText(0, QString::asprintf("Line: %3d   Col: %3d", line + 1, column + 1));
}

void TEditForm::RichEditChange() { ShowModifiedFlag(); }

void TEditForm::ShowModifiedFlag() {
  owner_.SetPanelText(1, Editor->document()->isModified() ? QStringLiteral("Modified") : QString());
}

bool TEditForm::FormCloseQuery() {
  // An unmodified window closes without a question.
  if (!Editor->document()->isModified()) return true;
  switch (MessageDlg(QStringLiteral("Save changes to %1?").arg(FileName), MsgDlgType::Confirmation,
                     BoxButtons::YesNoCancel)) {
    // Yes closes the window only if the save actually wrote; a cancelled Save As or a failed write
    // keeps it open.
    case BoxResult::Yes: return FileSaveItemClick();
    case BoxResult::No: return true;
    // Cancel, or a box closed in any other way, keeps the window open.
    default: return false;
  }
}

void TEditForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!event->isAccepted()) return;
  // While another editor window remains, the panels are left alone; that window refreshes them
  // when it becomes active.
  for (QWidget* child : owner_.MDIChildren()) {
    if (child != this && dynamic_cast<TEditForm*>(child) != nullptr) return;
  }
  owner_.SetPanelText(0, QString());
  owner_.SetPanelText(1, QString());
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event) {
  // Shift+Enter breaks the line as Enter does: every line break of the text
  // is one line of the file.
  if (watched == Editor && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad Enter counts as well; without Shift the key goes on to the editor as usual.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
      QTextCursor cursor = Editor->textCursor();
      // A new block is what WriteTextFile turns into CR LF; QTextEdit's own Shift+Enter would put
      // a line separator inside the block, and the save does not convert that.
      cursor.insertBlock();
      Editor->setTextCursor(cursor);
      // Returning true keeps the editor from handling the key itself.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace svx

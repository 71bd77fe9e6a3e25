/*
 * Google Test cases for the editor windows (TEditForm) that live in the main form's MDI area. The
 * EditorTest fixture builds on FrameTest, which supplies the form, a temporary program folder and
 * boxes_. boxes_ records the message boxes and the file, font and print dialogs that the code
 * under test raises, and answers them from a queue. Each test creates or opens windows and acts
 * through menu actions, slots or synthetic events. It then checks the document text, the bytes on
 * disk, the captions, the two status-bar panels and the recorded boxes. Answers must be queued
 * before the action that raises their dialog, and closed windows only disappear once ProcessEvents
 * has delivered the deferred deletes. Free tests call DecodeText, EncodeText and the file-name
 * helpers directly, and the printing tests render to PDF and read the result back with pdftotext
 * through the helpers near the end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iconv.h>
#include <limits>
#include <map>
#include <optional>
#include <sys/stat.h>

#include "Application.h"
#include "Errors.h"
#include "MDIEdit.h"
#include "PlainUser.h"
#include "RunHarness.h"
#include "SmallFileSystem.h"
#include "SystemCalls.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

// Filter string the Save As dialog must receive, as pipe-separated description and pattern pairs.
// Its four pairs correspond to filter indexes 1 to 4 in the tests below: 1 for .dat, 2 for .sqd, 3
// for .out, and 4 for all files. Index 4 adds no extension to a typed name.
const QString kSaveFilter =
    QStringLiteral("Input file (*.dat)|*.dat|Input file (*.sqd)|*.sqd|Output file (*.out)|*.out|All files|*.*");

// Fixture for every editor test that needs the main form. Its helpers create editor windows, put
// text and selections into them and read back their text, modified flag, captions and status
// panels. They act on the editor's QTextEdit directly, so they bypass menus and boxes unless a
// test goes through those on purpose.
class EditorTest : public FrameTest {
 protected:
  // The error boxes checked below carry this application title as their caption, so it is set in
  // the constructor before any test body runs.
  EditorTest() { SetApplicationTitle(QStringLiteral("Solvarix")); }

  // The form is passed as parent, so the new window joins the MDI area and becomes the active
  // child, which the menu and panel tests rely on. The test never deletes the returned window
  // itself; closing it ends its life, and QPointer checks observe that.
  TEditForm* NewEditor() { return new TEditForm(Form()); }
  // A new window with the file `name` of the program folder, written with `bytes`.
  TEditForm* Opened(const std::string& name, const std::string& bytes) {
    // WriteFile writes raw bytes, so CR LF pairs and 8-bit bytes reach the disk exactly as given;
    // file() names the path inside the program folder, and Path() gives the name the editor is
    // expected to use for it.
    WriteFile(file(name), bytes);
    TEditForm* editor = NewEditor();
    // EXPECT rather than ASSERT: ASSERT_* may only be used in functions returning void. A failed
    // open still returns the window, and the caller's own checks then show what went wrong.
    EXPECT_TRUE(editor->OpenFile(Path(QString::fromStdString(name))));
    return editor;
  }
  // Index 0 holds the caret position as "Line: ... Col: ...", and index 1 holds "Modified" or an
  // empty string.
  QString Panel(int index) { return Form().PanelText(index); }
  // insertPlainText works at the caret as typing does: it replaces any selection, adds an undo
  // step and marks the document modified.
  static void Type(TEditForm* editor, const QString& text) { editor->Editor->insertPlainText(text); }
  // The anchor is set first and the position is then moved with KeepAnchor, so the caret ends at
  // `position`, the moving end that the caret panel reports. Equal arguments just place the caret
  // without a selection.
  static void Select(TEditForm* editor, int anchor, int position) {
    QTextCursor cursor = editor->Editor->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor->Editor->setTextCursor(cursor);
  }
  // The bounds come back ordered whichever end the caret is at, so Select(4, 0) and Select(0, 4)
  // both give (0, 4).
  static std::pair<int, int> Selection(TEditForm* editor) {
    const QTextCursor cursor = editor->Editor->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
  }
  // The text as it is written, with "\n" between the lines.
  static QString Text(TEditForm* editor) {
    // toRawText keeps non-breaking spaces, which toPlainText would turn into ordinary spaces, and
    // the 8-bit test below relies on that. The U+2029 block separators are turned into "\n", so a
    // file "a\r\nb\r\n" reads back as "a\nb\n".
    return editor->Editor->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  }
  // The document's own flag: the save paths must leave it set whenever nothing was written and
  // clear it after a successful save.
  static bool Modified(TEditForm* editor) { return editor->Editor->document()->isModified(); }
  // Windows closed with close() or deleteLater only vanish once DeferredDelete is delivered, which
  // processEvents alone does not do. Without the second call, QPointer checks and child counts
  // would still see closed windows.
  void ProcessEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Titles of the MDI children in the order MDIChildren gives them; the tests below expect the
  // newest window first.
  QStringList Captions() {
    QStringList captions;
    for (QWidget* w : Form().MDIChildren()) captions << w->windowTitle();
    return captions;
  }
};

// The window as it is created.

TEST_F(EditorTest, FileNewShowsAnEmptyUntitledWindowAtOnce) {
  // New from the form's action must show an empty, visible, untitled plain-text window at once,
  // with no wrapping and no box asked.
  TMainForm& f = Form();
  Trigger(&f, QStringLiteral("FileNewItem"));
  ASSERT_EQ(f.MDIChildCount(), 1);
  auto* editor = dynamic_cast<TEditForm*>(f.ActiveMDIChild());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->FileName, QStringLiteral("Untitled"));
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Untitled"));
  EXPECT_EQ(f.MdiArea->currentSubWindow()->windowTitle(), QStringLiteral("Untitled"));
  EXPECT_EQ(f.MdiArea->currentSubWindow()->size(), QSize(590, 346));
  EXPECT_TRUE(Text(editor).isEmpty());
  EXPECT_FALSE(editor->Editor->acceptRichText()) << "plain text";
  EXPECT_EQ(editor->Editor->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_EQ(editor->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(editor->Editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(editor->Editor->font().family(), QStringLiteral("Courier New"));
  // A new window's font is sized in pixels, while an opened file gets a size in points (checked in
  // the opening test). The font dialog test near the end covers both cases.
  EXPECT_EQ(editor->Editor->font().pixelSize(), 15);
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   1   Col:   1"));
  EXPECT_EQ(Panel(1), QString());
  // No box may be shown when a new window is made.
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST_F(EditorTest, TheEditorsMenusTakeTheMainFilesPlaceWhileItIsActive) {
  TMainForm& f = Form();
  // While an editor is the active child, its File, Edit and Character menus stand in the main menu
  // bar ahead of the main form's other menus.
  TEditForm* first = NewEditor();
  EXPECT_EQ(MenuBarNames(f.MainMenu), QStringList({"FileItem", "EditItem", "CharacterItem", "MenuTools", "MenuMethod",
                                                   "MenuCompute", "MenuCancel", "MenuWindow", "MenuHelp"}));
  TEditForm* second = NewEditor();
  // The front of the menu bar is the active window's own File menu, so activating another
  // subwindow must swap it.
  EXPECT_EQ(f.MainMenu->actions().front(), second->FileItem->menuAction()) << "the active window's own menu";
  f.MdiArea->setActiveSubWindow(f.MdiArea->subWindowList().front());
  EXPECT_EQ(f.MainMenu->actions().front(), first->FileItem->menuAction());
  // Closing every window must bring back the main form's own File menu, named MenuFile, at the
  // front.
  f.CloseAllClick();
  ProcessEvents();
  EXPECT_EQ(f.MDIChildCount(), 0);
  EXPECT_EQ(MenuBarNames(f.MainMenu).front(), QStringLiteral("MenuFile"));
}

TEST_F(EditorTest, EveryTopLevelMenuHasItsOwnAccessKeyWhileAnEditorIsActive) {
  TMainForm& f = Form();
  // Each top-level caption's mnemonic is collected: an empty one fails, and a repeated one fails
  // naming the caption and the letter. Adding a menu whose & letter clashes therefore breaks this
  // test.
  NewEditor();
  ASSERT_EQ(MenuBarNames(f.MainMenu).front(), QStringLiteral("FileItem"));
  QStringList keys;
  for (QAction* a : f.MainMenu->actions()) {
    const QString key = QKeySequence::mnemonic(a->text()).toString();
    EXPECT_FALSE(key.isEmpty()) << a->text().toStdString();
    EXPECT_FALSE(keys.contains(key)) << a->text().toStdString() << " takes " << key.toStdString() << " again";
    keys << key;
  }
  // Alt+C, pressed in the window, opens Compute.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QTest::keyClick(&f, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(f.MainMenu->activeAction(), f.MenuCompute->menuAction());
  EXPECT_TRUE(f.MenuCompute->isVisible());
  // The popup is closed so that it does not stay open into the next test.
  f.MenuCompute->close();
}

TEST_F(EditorTest, EveryMenuItemWithCaptionShortcutAndTick) {
  // One row per menu item: object name, caption with its & mnemonic, shortcut text (empty for
  // none), and whether it starts ticked. An empty caption marks a separator.
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
    bool checked;
  };
  const std::pair<const char*, std::vector<Item>> menus[] = {
      {"FileItem",
       {{"FileNewItem", "&New", "", false},
        {"FileOpenItem", "&Open...", "", false},
        {"FileCloseItem", "&Close", "", false},
        {"CloseAll", "C&lose All", "", false},
        {"FileSaveItem", "&Save", "", false},
        {"FileSaveasItem", "Save &as...", "", false},
        {"FilePrintItem", "&Print", "", false},
        {"FilePrintersetupItem", "Prin&ter setup...", "", false},
        {"N1", "", "", false},
        {"FileExitItem", "E&xit", "", false}}},
      {"EditItem",
       {{"EditUndoItem", "&Undo", "Ctrl+Z", false},
        {"N2", "", "", false},
        {"EditCutItem", "Cu&t", "Ctrl+X", false},
        {"EditCopyItem", "&Copy", "Ctrl+C", false},
        {"EditPasteItem", "&Paste", "Ctrl+V", false},
        {"EditDeleteItem", "De&lete", "Ctrl+D", false},
        {"N3", "", "", false},
        {"EditSelectallItem", "Select &all", "Ctrl+A", false},
        {"N4", "", "", false},
        {"EditFindItem", "&Find...", "Ctrl+F", false}}},
      {"CharacterItem",
       {{"CharacterLeftItem", "&Left", "", true},
        {"CharacterRightItem", "&Right", "", false},
        {"CharacterCenterItem", "&Center", "", false},
        {"N5", "", "", false},
        {"CharacterWordwrapItem", "&Word wrap", "", false},
        {"N6", "", "", false},
        {"CharacterFontItem", "&Font...", "", false}}},
      {"PopupMenu1",
       {{"PopupUndoItem", "&Undo", "", false},
        {"PopupCutItem", "Cu&t", "", false},
        {"PopupCopyItem", "&Copy", "", false},
        {"PopupPasteItem", "&Paste", "", false},
        {"PopupFindItem", "&Find", "", false}}},
  };
  // The three menu titles are checked first, then each menu's item order against the table, and
  // then each item looked up by object name.
  TEditForm* editor = NewEditor();
  EXPECT_EQ(editor->FileItem->title(), QStringLiteral("&File"));
  EXPECT_EQ(editor->EditItem->title(), QStringLiteral("&Edit"));
  EXPECT_EQ(editor->CharacterItem->title(), QStringLiteral("Ch&aracter"));
  for (const auto& [menuName, items] : menus) {
    SCOPED_TRACE(menuName);
    QMenu* menu = FindMenu(editor, QString::fromLatin1(menuName));
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (const Item& i : items) names << QString::fromLatin1(i.name);
    EXPECT_EQ(MenuItemNames(menu), names);
    for (const Item& i : items) {
      SCOPED_TRACE(i.name);
      QAction* a = FindAction(editor, QString::fromLatin1(i.name));
      ASSERT_NE(a, nullptr);
      // A separator is expected exactly where the table's caption is empty; separators need no
      // further checks.
      EXPECT_EQ(a->isSeparator(), i.caption[0] == '\0');
      if (a->isSeparator()) continue;
      EXPECT_EQ(a->text(), QString::fromLatin1(i.caption));
      EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(i.shortcut));
      EXPECT_EQ(a->isChecked(), i.checked);
      // Every non-separator item starts enabled; how selection and clipboard change that is tested
      // further down.
      EXPECT_TRUE(a->isEnabled());
    }
  }
  EXPECT_EQ(editor->FilePrintItem->statusTip(), QStringLiteral("Print current file"));
  EXPECT_TRUE(editor->CharacterWordwrapItem->isCheckable());
  // Left, Right and Center share an exclusive action group, so ticking one unticks the others, as
  // the alignment test checks.
  EXPECT_TRUE(editor->CharacterLeftItem->actionGroup()->isExclusive());
}

TEST_F(EditorTest, ThePrintHintShowsInTheMainStatusBar) {
  TMainForm& f = Form();
  TEditForm* editor = NewEditor();
  // showStatusText sends the action's status tip to the form's status bar. An action without a tip
  // clears the message, and the panels then show again.
  editor->FilePrintItem->showStatusText(f.MainMenu);
  EXPECT_EQ(f.StatusBar()->currentMessage(), QStringLiteral("Print current file"));
  editor->FileSaveItem->showStatusText(f.MainMenu);
  EXPECT_EQ(f.StatusBar()->currentMessage(), QString());
  EXPECT_TRUE(f.Panel(0)->isVisible()) << "no hint: the panels again";
}

// Opening a file.

TEST_F(EditorTest, OpeningShowsTheFileFromItsStartUnmodified) {
  TEditForm* editor = NewEditor();
  // Word wrap is switched on before the open to show that opening a file sets it back to off.
  editor->CharacterWordwrapItemClick();
  WriteFile(file("H2A.DAT"), "first line\r\nsecond\r\n");
  ASSERT_TRUE(editor->OpenFile(Path(QStringLiteral("H2A.DAT"))));
  EXPECT_EQ(Text(editor), QStringLiteral("first line\nsecond\n"));
  // CR LF counts as one break, so the two lines and the empty block after the last break make
  // three blocks.
  EXPECT_EQ(editor->Editor->document()->blockCount(), 3) << "CR LF is one line break";
  EXPECT_EQ(editor->FileName, Path(QStringLiteral("H2A.DAT")));
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("H2A.DAT"));
  // The form remembers the last file an editor opened; the failure test below checks that a failed
  // open leaves this value alone.
  EXPECT_EQ(Form().LastEditorFileName, Path(QStringLiteral("H2A.DAT")));
  EXPECT_EQ(editor->Editor->textCursor().position(), 0);
  EXPECT_FALSE(Modified(editor));
  EXPECT_EQ(editor->Editor->font().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(editor->Editor->font().pointSize(), 10);
  EXPECT_FALSE(editor->Editor->font().bold() || editor->Editor->font().italic());
  EXPECT_EQ(editor->Editor->lineWrapMode(), QTextEdit::NoWrap) << "word wrap off";
  EXPECT_FALSE(editor->CharacterWordwrapItem->isChecked());
  EXPECT_EQ(editor->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   1   Col:   1"));
  EXPECT_EQ(Panel(1), QString());
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST_F(EditorTest, FilesThatCannotBeOpenedGetTheBoxAndTheWindowStaysAsItWas) {
  // Four kinds of unopenable name: a missing file, a folder, a FIFO and a device. Each must give
  // one warning box naming only the bare file name, and leave the window untitled and empty.
  fs::create_directory(file("FOLDER.DAT"));
  // mkfifo has to succeed, otherwise the FIFO case would only test a missing file.
  ASSERT_EQ(::mkfifo(file("PIPE.DAT").c_str(), 0600), 0);
  const std::pair<QString, QString> cases[] = {
      {Path(QStringLiteral("MISSING.DAT")), QStringLiteral("MISSING.DAT")},
      {Path(QStringLiteral("FOLDER.DAT")), QStringLiteral("FOLDER.DAT")},
      {Path(QStringLiteral("PIPE.DAT")), QStringLiteral("PIPE.DAT")},  // no writer: must not hang
      {QStringLiteral("/dev/zero"), QStringLiteral("zero")},
  };
  TEditForm* editor = NewEditor();
  // A marker value, so each case can see whether a failed open overwrote the form's last name.
  Form().LastEditorFileName = QStringLiteral("before");
  for (const auto& [name, bare] : cases) {
    SCOPED_TRACE(name.toStdString());
    // The recorder is cleared and given one Ok in each round, so each case's box count stands on
    // its own.
    boxes_.Asked.clear();
    boxes_.Answer(BoxResult::Ok);
    EXPECT_FALSE(editor->OpenFile(name));
    ASSERT_EQ(boxes_.Asked.size(), 1u);
    EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Open File"));
    EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("Cannot open file '") + bare + QStringLiteral("'"));
    EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Warning);
    EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::Ok);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(editor->FileName, QStringLiteral("Untitled"));
    EXPECT_TRUE(Text(editor).isEmpty());
    EXPECT_EQ(Form().LastEditorFileName, QStringLiteral("before"));
  }
}

TEST_F(EditorTest, TheOpenBoxTextIsCutTo255Characters) {
  // The box text is "Cannot open file '" (18 characters), the 244-character name and a closing
  // quote, 263 in all. The box must receive only its first 255 characters.
  const QString bare = QString(240, QLatin1Char('a')) + QStringLiteral(".DAT");
  boxes_.Answer(BoxResult::Ok);
  EXPECT_FALSE(NewEditor()->OpenFile(Path(bare)));
  const QString whole = QStringLiteral("Cannot open file '") + bare + QStringLiteral("'");
  ASSERT_EQ(whole.size(), 263);
  EXPECT_EQ(boxes_.Texts(), QStringList({whole.left(255)}));
}

TEST_F(EditorTest, ABareNameIsInTheProgramsFolderWhateverTheWorkingFolder) {
  // The working folder is moved to another folder that holds a file of the same name. A bare name
  // must still resolve to the program folder for both open and save, and the other file stays
  // untouched.
  WriteFile(file("TEST.DAT"), "program folder\r\n");
  TempDir elsewhere;
  WriteFile(elsewhere.file("TEST.DAT"), "elsewhere\r\n");
  // The form is created while the working folder is still the program folder; only afterwards does
  // the test move away.
  Form();
  fs::current_path(elsewhere.path());
  TEditForm* editor = NewEditor();
  ASSERT_TRUE(editor->OpenFile(QStringLiteral("TEST.DAT")));
  EXPECT_EQ(Text(editor), QStringLiteral("program folder\n"));
  // FileName keeps the bare name as given rather than a resolved path.
  EXPECT_EQ(editor->FileName, QStringLiteral("TEST.DAT"));
  Type(editor, QStringLiteral("edited "));
  EXPECT_TRUE(editor->FileSaveItemClick());
  EXPECT_EQ(ReadFile(file("TEST.DAT")), "edited program folder\r\n");
  EXPECT_EQ(ReadFile(elsewhere.file("TEST.DAT")), "elsewhere\r\n");
  // The working folder is restored so that later code and the fixture's cleanup run where they
  // started.
  fs::current_path(dir_.path());
}

TEST_F(EditorTest, AReadErrorAfterTheFileOpenedIsAnIOErrorAndTheWindowStays) {
  // The process's own memory opens as a regular file, but reading its first page fails.
  TEditForm* editor = NewEditor();
  // A file that opens but then fails to read makes OpenFile throw EInOutError instead of showing a
  // box, and the window keeps its untitled state.
  EXPECT_THROW(editor->OpenFile(QStringLiteral("/proc/self/mem")), EInOutError);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Untitled"));
  EXPECT_TRUE(Text(editor).isEmpty());
}

// Bytes and characters.

TEST_F(EditorTest, SavingWhatWasNotEditedGivesTheSameBytes) {
  // Each case gives the file's bytes and the text the editor must show. Saving without an edit
  // must then write the same bytes back, whether the file is 8-bit, UTF-8 with a byte-order mark,
  // ASCII, full of control characters or empty.
  struct Case {
    const char* what;
    std::string bytes;
    QString text;  // as the editor shows it
  };
  const Case cases[] = {
      {"8-bit text with CR LF",
       "Titrace m\x9a" "d\xed" "ho\r\n0.1\xa0" "0.2\t\x80\r\n",
       QString::fromUtf8("Titrace m\u0161d\u00edho\n0.1\u00a00.2\t\u20ac\n")},
      {"8-bit text without a last line end", "a\r\n\xe8", QString::fromUtf8("a\n\u010d")},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbf\xc4\x8d\x61\r\n\xe2\x80\xa8\r\n",
       QChar(0xfeff) + QString::fromUtf8("\u010da\n\u2028\n")},
      {"ASCII", "1\r\n2 3\r\n\r\n", QStringLiteral("1\n2 3\n\n")},
      {"control characters", std::string("a\0b\x01\x1f\x7f\r\n", 8), QString::fromUtf8("a\0b\x01\x1f\x7f\n", 7)},
      {"empty", "", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reuses FILE.DAT with a new window; the earlier windows stay open until the
    // fixture ends.
    TEditForm* editor = Opened("FILE.DAT", c.bytes);
    EXPECT_EQ(Text(editor), c.text);
    EXPECT_TRUE(editor->FileSaveItemClick());
    EXPECT_EQ(ReadFile(file("FILE.DAT")), c.bytes);
  }
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST_F(EditorTest, LinesAreWrittenWithCrLf) {
  // Any line end read in comes back as CR LF: LF alone, CR alone, and CR followed by CR LF, which
  // counts as two breaks. A missing final line end stays missing, as in "a\rb".
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\rb", "a\r\nb"},
      {"a\r\r\nb\n\r\n", "a\r\n\r\nb\r\n\r\n"},
  };
  for (const auto& [in, out] : cases) {
    TEditForm* editor = Opened("LF.DAT", in);
    EXPECT_TRUE(editor->FileSaveItemClick());
    EXPECT_EQ(ReadFile(file("LF.DAT")), out);
  }
}

TEST_F(EditorTest, AnEditChangesOnlyTheEditedBytes) {
  TEditForm* editor = Opened("RUN.DAT", "Titrace m\x9a" "d\xed" "ho\r\n0.1\xa0" "0.2\r\nend");
  // The caret goes to the start of the second block, so the insertion lands between the first line
  // and "0.1".
  QTextCursor cursor(editor->Editor->document()->findBlockByNumber(1));
  editor->Editor->setTextCursor(cursor);
  Type(editor, QString::fromUtf8("\u017e="));  // ž is 0x9E in the 8-bit set
  Type(editor, QStringLiteral("\n"));
  EXPECT_TRUE(editor->FileSaveItemClick());
  // Only the inserted character (encoded in the file's 8-bit set), "=" and one CR LF appear in the
  // output; the other bytes, including the missing final line end, are unchanged.
  EXPECT_EQ(ReadFile(file("RUN.DAT")), "Titrace m\x9a" "d\xed" "ho\r\n\x9e=\r\n0.1\xa0" "0.2\r\nend");
  // Reopening in a new window checks that the bytes just written decode back to the expected text.
  TEditForm* again = NewEditor();
  ASSERT_TRUE(again->OpenFile(Path(QStringLiteral("RUN.DAT"))));
  EXPECT_EQ(Text(again), QString::fromUtf8("Titrace m\u0161d\u00edho\n\u017e=\n0.1\u00a00.2\nend"));
}

TEST_F(EditorTest, ShiftEnterBreaksTheLineAsEnterDoes) {
  TEditForm* editor = Opened("K.DAT", "ab");
  Select(editor, 1, 1);
  // Sent straight to the editor. In a QTextEdit, Shift+Return would otherwise insert a line
  // separator inside the block, so a block count of 2 shows that the editor turns it into a real
  // paragraph break.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(editor->Editor, &press);
  EXPECT_EQ(editor->Editor->document()->blockCount(), 2);
  EXPECT_TRUE(editor->FileSaveItemClick());
  EXPECT_EQ(ReadFile(file("K.DAT")), "a\r\nb");
}

TEST_F(EditorTest, ACharacterThe8BitSetCannotHoldIsNamedAndNothingIsWritten) {
  TEditForm* editor = Opened("OLD.DAT", "k\xe8\r\n");
  // The caret is at 0 after opening, so the character lands before "k".
  Type(editor, QString::fromUtf8("\u03b1"));
  boxes_.Answer(BoxResult::Ok);
  // The save fails because the character lies outside the 8-bit set. The box names the character
  // and its code point, the file keeps its bytes, and the document stays modified.
  EXPECT_FALSE(editor->FileSaveItemClick());
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Solvarix"));
  EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Error);
  EXPECT_TRUE(boxes_.Asked[0].Text.contains(QString::fromUtf8("\"\u03b1\" (U+03B1)")))
      << boxes_.Asked[0].Text.toStdString();
  EXPECT_EQ(ReadFile(file("OLD.DAT")), "k\xe8\r\n");
  EXPECT_TRUE(Modified(editor));
  EXPECT_EQ(Panel(1), QStringLiteral("Modified"));

  // A UTF-8 file holds it.
  TEditForm* utf8 = Opened("NEW.DAT", "k\xc4\x8d\r\n");
  Type(utf8, QString::fromUtf8("\u03b1"));
  EXPECT_TRUE(utf8->FileSaveItemClick());
  EXPECT_EQ(ReadFile(file("NEW.DAT")), "\xce\xb1k\xc4\x8d\r\n");
}

TEST(EditorText, The8BitSetIsWindows1250AsTheCLibraryKnowsIt) {
  // Runs only where EightBitCharsetName reports windows-1250; elsewhere there is nothing to
  // compare against the system converter.
  if (EightBitCharsetName() != QStringLiteral("windows-1250")) GTEST_SKIP() << "Latin-1 on this platform";
  // The system iconv CP1250 converter serves as the reference for each byte from 0x80 to 0xFF.
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int defined = 0;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    char in[2] = {static_cast<char>(byte), 'x'};  // a trailing ASCII letter makes the text invalid UTF-8
    char out[16];
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // Resets the converter's state before each byte, so an error on one byte cannot affect the
    // next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const DecodedText decoded = DecodeText(QByteArray(in, 2));
    // The encoding choice is checked for every byte, including those iconv rejects.
    EXPECT_EQ(decoded.Encoding, TextEncoding::EightBit);
    // iconv is given only the first byte. Bytes it cannot convert are skipped, so DecodeText's
    // text is compared only where iconv yields a character.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) continue;  // no character there
    ++defined;
    // The "x" is appended to iconv's output because iconv got one byte while DecodeText got both.
    EXPECT_EQ(decoded.Text, QString::fromUtf8(out, outp - out) + QLatin1Char('x')) << "byte " << byte;
  }
  iconv_close(cd);
  EXPECT_EQ(defined, 128 - 5) << "five bytes of the set are unassigned";
}

TEST(EditorText, Every8BitTextComesBackByteForByte) {
  // All 256 byte values must decode as 8-bit text of 256 characters and encode back to the same
  // bytes, unassigned bytes included, so the mapping is one-to-one both ways.
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
  const DecodedText decoded = DecodeText(all);
  EXPECT_EQ(decoded.Encoding, TextEncoding::EightBit);
  EXPECT_EQ(decoded.Text.size(), 256);
  QString unwritable;
  EXPECT_EQ(EncodeText(decoded.Text, TextEncoding::EightBit, &unwritable), std::optional<QByteArray>(all));
  // A character outside the set, and one outside the basic plane.
  for (const QString& text : {QString::fromUtf8("ab\u4e2d"), QString::fromUtf8("a\U0001F600b")}) {
    // An unencodable character makes EncodeText return nullopt and put the failing character into
    // `unwritable`.
    EXPECT_EQ(EncodeText(text, TextEncoding::EightBit, &unwritable), std::nullopt);
    // For "ab" plus one character outside the set, that is index 2, length 1. For the emoji, a
    // surrogate pair, it is index 1, length 2.
    EXPECT_EQ(unwritable, text.mid(text.size() == 3 ? 2 : 1, text.size() == 3 ? 1 : 2));
  }
  // The same emoji encodes without trouble as UTF-8, as four bytes between "a" and "b".
  EXPECT_EQ(EncodeText(QString::fromUtf8("a\U0001F600b"), TextEncoding::Utf8, &unwritable),
            std::optional<QByteArray>(QByteArray("a\xf0\x9f\x98\x80" "b")));
}

// The caption.

TEST_F(EditorTest, TheCaptionNamesTheRunsInputOnlyForItsReport) {
  // The caption gets two blanks, "for", two blanks and LastRunInputName only when
  // OpeningRunResults is set and the extension of the last path element starts with OUT in any
  // case. Otherwise it is the bare file name.
  struct Case {
    const char* name;
    bool openingRunResults;
    const char* caption;
  };
  const Case cases[] = {
      {"/data/RUN.OUT", true, "RUN.OUT  for  H2A.DAT"},
      {"/data/RUN.OUT", false, "RUN.OUT"},
      {"run.out", true, "run.out  for  H2A.DAT"},
      {"/data/RUN.OUTX", true, "RUN.OUTX  for  H2A.DAT"},  // only four characters count
      {"/data/RUN.OU", true, "RUN.OU"},
      {"/data/RUN.DAT", true, "RUN.DAT"},
      {"/data.OUT/RUN", true, "RUN"},  // a folder's point is no extension
  };
  TEditForm* editor = NewEditor();
  Form().LastRunInputName = QStringLiteral("H2A.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form().OpeningRunResults = c.openingRunResults;
    // SetFileName keeps the full name in FileName, while the caption shows only the last path
    // element.
    editor->SetFileName(QString::fromLatin1(c.name));
    EXPECT_EQ(editor->FileName, QString::fromLatin1(c.name));
    EXPECT_EQ(editor->windowTitle(), QString::fromLatin1(c.caption));
  }
}

TEST_F(EditorTest, AReportOpenedWhileARunsResultsOpenAndLaterThroughFileOpen) {
  // The flag counts only at the moment of opening. The first window keeps its "for" caption after
  // the flag is cleared, and the second, opened through the dialog, gets a plain one.
  WriteFile(file("RUN.OUT"), "report\r\n");
  TMainForm& f = Form();
  f.LastRunInputName = QStringLiteral("H2A.DAT");
  f.OpeningRunResults = true;
  ASSERT_TRUE(NewEditor()->OpenFile(QStringLiteral("RUN.OUT")));
  f.OpeningRunResults = false;
  boxes_.AnswerOpen(Path(QStringLiteral("RUN.OUT")), 2);
  f.FileOpenItemClick();
  // Captions lists the newest window first.
  EXPECT_EQ(Captions(), QStringList({"RUN.OUT", "RUN.OUT  for  H2A.DAT"}));
}

// Save As.

TEST_F(EditorTest, SaveAsAsksWithItsFilterInTheProgramsFolder) {
  // Checks every field the Save dialog gets: the filter, index 1 for a .DAT file, the program
  // folder to start in, the current name, and no overwrite prompt of its own.
  TempDir other;
  TEditForm* editor = Opened("RUN.DAT", "1\r\n");
  boxes_.AnswerSave(QString::fromStdString(other.file("copy")), 1);
  EXPECT_TRUE(editor->FileSaveasItemClick());
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  const RecordedBox& r = boxes_.Asked[0];
  EXPECT_EQ(r.Kind, BoxKind::SaveFile);
  EXPECT_EQ(r.Filter, kSaveFilter);
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_EQ(r.InitialDir, host_.ProgramDir());
  EXPECT_EQ(r.FileName, Path(QStringLiteral("RUN.DAT")));
  EXPECT_FALSE(r.OverwritePrompt) << "the window asks its own question";
  // The typed name "copy" has no extension, so filter 1 adds ".DAT". The window now points to the
  // copy, and the original keeps its bytes.
  EXPECT_EQ(editor->FileName, QString::fromStdString(other.file("copy.DAT")));
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("copy.DAT"));
  EXPECT_EQ(Form().LastEditorFileName, QStringLiteral("copy.DAT"));
  EXPECT_EQ(ReadFile(other.file("copy.DAT")), "1\r\n");
  EXPECT_EQ(ReadFile(file("RUN.DAT")), "1\r\n");
}

TEST_F(EditorTest, ATypedExtensionIsKeptAndTheFilterAddsOneOnlyToANameWithout) {
  TempDir other;
  // The folder name contains a point, so only the last path element may count: "name" inside
  // "v1.2/" still has no extension of its own.
  const std::string folder = other.file("v1.2") + "/";
  fs::create_directory(other.file("v1.2"));
  // A typed extension is kept whatever filter is chosen; a name without one gets the filter's
  // extension in upper case, and index 4 adds none.
  const std::tuple<std::string, int, std::string> cases[] = {
      {"name.txt", 1, "name.txt"}, {"name.txt", 4, "name.txt"}, {"run.OUT", 1, "run.OUT"},
      {"run.dat", 3, "run.dat"},   {"a.b.c", 3, "a.b.c"},       {"name", 1, "name.DAT"},
      {"name", 2, "name.SQD"},     {"name", 3, "name.OUT"},     {"name", 4, "name"},
  };
  for (const auto& [typed, index, saved] : cases) {
    SCOPED_TRACE(typed + " " + std::to_string(index));
    TEditForm* editor = NewEditor();
    Type(editor, QStringLiteral("x"));
    boxes_.AnswerSave(QString::fromStdString(folder + typed), index);
    EXPECT_TRUE(editor->FileSaveasItemClick());
    EXPECT_EQ(editor->FileName, QString::fromStdString(folder + saved));
    EXPECT_EQ(ReadFile(folder + saved), "x");
    // The saved file is removed so that the next case cannot pass on a leftover.
    fs::remove(folder + saved);
  }
}

TEST_F(EditorTest, SaveAsPreselectsTheFilterOfTheFilesOwnExtension) {
  // The preselected filter follows the current file's extension in any case: .OUTX counts as a
  // report (3), and other or missing extensions give 4, as an untitled window does.
  const std::pair<const char*, int> cases[] = {{"RUN.DAT", 1}, {"run.sqd", 2}, {"H2A.OUT", 3},
                                               {"run1.OUTX", 3}, {"notes.txt", 4}, {"NOEXT", 4}};
  for (const auto& [name, index] : cases) {
    SCOPED_TRACE(name);
    TEditForm* editor = Opened(name, "1\r\n");
    // Cancelling keeps the window as it was; only the index recorded for the dialog matters here.
    boxes_.AnswerCancel(BoxKind::SaveFile);
    EXPECT_FALSE(editor->FileSaveasItemClick());
    ASSERT_FALSE(boxes_.Asked.empty());
    EXPECT_EQ(boxes_.Asked.back().FilterIndex, index);
  }
  TEditForm* untitled = NewEditor();
  boxes_.AnswerCancel(BoxKind::SaveFile);
  EXPECT_FALSE(untitled->FileSaveasItemClick());
  EXPECT_EQ(boxes_.Asked.back().FilterIndex, 4);
}

// A report saved under its own name, whatever filter is selected, stays a
// report: the input of the same name is never asked about nor touched.
TEST_F(EditorTest, SavingAReportUnderAReportsNameLeavesTheInputOfTheSameNameAlone) {
  // H2A.DAT and H2A.TTC sit beside the report. Save As must copy the .TTC under the new name but
  // never write a .DAT, even when filter 1, the .DAT filter, is selected.
  WriteFile(file("H2A.DAT"), "input\r\n");
  WriteFile(file("H2A.TTC"), "ttc\r\n");
  TEditForm* editor = Opened("H2A.OUT", "report\r\n");
  Type(editor, QStringLiteral("edited "));
  for (int filter : {1, 3}) {
    SCOPED_TRACE(filter);
    boxes_.Asked.clear();
    // Filters 1 and 3 are both tried on a name that already ends in .OUT, so the name must be
    // saved as typed either way.
    boxes_.AnswerSave(Path(QStringLiteral("H2ACOPY.OUT")), filter);
    EXPECT_TRUE(editor->FileSaveasItemClick());
    EXPECT_EQ(editor->FileName, Path(QStringLiteral("H2ACOPY.OUT")));
    EXPECT_EQ(ReadFile(file("H2ACOPY.OUT")), "edited report\r\n");
    EXPECT_EQ(ReadFile(file("H2ACOPY.TTC")), "ttc\r\n") << "the plot files follow the name written";
    EXPECT_FALSE(fs::exists(file("H2ACOPY.DAT")));
    // Both copies are removed so the next round starts from the same files.
    fs::remove(file("H2ACOPY.OUT"));
    fs::remove(file("H2ACOPY.TTC"));
    // Back to the report's own name, with the input filter still selected.
    boxes_.AnswerSave(Path(QStringLiteral("H2A.OUT")), 1);
    // The report's own name exists, so the window asks its own overwrite question, and Yes lets
    // the save go through.
    boxes_.Answer(BoxResult::Yes);
    EXPECT_TRUE(editor->FileSaveasItemClick());
    EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("OK to overwrite ") + Path(QStringLiteral("H2A.OUT")));
    EXPECT_EQ(ReadFile(file("H2A.OUT")), "edited report\r\n");
  }
  // After both rounds the input of the same name still holds its own bytes.
  EXPECT_EQ(ReadFile(file("H2A.DAT")), "input\r\n");
}

TEST(EditorNames, ChangeFileExtAndReportBaseName) {
  // ChangeFileExt replaces the extension of the last path element or appends one when it has none.
  // ReportBaseName cuts the last element at its first point, so "/t/v1.2/run1.x.OUT" gives
  // "/t/v1.2/run1", while points in folder names are ignored.
  EXPECT_EQ(ChangeFileExt(QStringLiteral("/a.b/name"), QStringLiteral(".DAT")), QStringLiteral("/a.b/name.DAT"));
  EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/x.y.out"), QStringLiteral(".DAT")), QStringLiteral("/a/x.y.DAT"));
  EXPECT_EQ(ReportBaseName(QStringLiteral("/t/v1.2/run1.OUT")), QStringLiteral("/t/v1.2/run1"));
  EXPECT_EQ(ReportBaseName(QStringLiteral("/t/v1.2/run1.x.OUT")), QStringLiteral("/t/v1.2/run1"));
  EXPECT_EQ(ReportBaseName(QStringLiteral("/t/v1.2/run1")), QStringLiteral("/t/v1.2/run1"));
}

TEST_F(EditorTest, SaveAsOfAReportTakesItsPlotFilesAlong) {
  // Each case names the report, the plot files beside it, the Save As target with its filter, and
  // the plot files the save must have made.
  struct Case {
    const char* what;
    const char* from;  // in the test's folder; plot files beside it as listed
    const char* plots;
    const char* to;
    int filter;
    std::vector<const char*> copies;  // plot files that the save made
  };
  const Case cases[] = {
      {"one folder", "a/run1.OUT", "TTC PFP", "a/run2.out", 3, {"a/run2.TTC", "a/run2.PFP"}},
      {"all three", "a/run1.OUT", "TTC PFP RAC", "a/run2.OUT", 3, {"a/run2.TTC", "a/run2.PFP", "a/run2.RAC"}},
      {"across folders", "a/run1.OUT", "RAC", "b/run2.OUT", 3, {"b/run2.RAC"}},
      {"dotted folders", "v1.2/run1.OUT", "TTC", "v2.0/run2.OUT", 3, {"v2.0/run2.TTC"}},
      {"the base ends at the first point", "a/run1.x.OUT", "TTC", "a/run2.y.OUT", 3, {"a/run2.TTC"}},
      {".OUTX is a report", "a/run1.OUTX", "PFP", "a/run2.OUT", 3, {"a/run2.PFP"}},
      {"to any name", "a/run1.OUT", "PFP", "a/notes.txt", 4, {"a/notes.PFP"}},
      {"not a report", "a/run1.DAT", "TTC PFP RAC", "a/run2.OUT", 3, {}},
      {"the same base", "a/run1.OUT", "TTC", "a/run1.OUTX", 4, {}},
  };
  // Each case builds a fresh tree: it writes the report and its listed plot files, saves the
  // report under another name, and then lists every .TTC, .PFP and .RAC outside the old base.
  // Those must be exactly the expected copies, with their sources' bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    for (const char* folder : {"a", "b", "v1.2", "v2.0"}) fs::create_directory(root.file(folder));
    const std::string from = root.file(c.from);
    WriteFile(from, "report\r\n");
    // The base is the path cut at the first point after the last slash, as ReportBaseName does;
    // for example, "root/a/run1.x.OUT" gives "root/a/run1".
    const std::string base = from.substr(0, from.find('.', from.rfind('/')));
    for (const std::string ext : {"TTC", "PFP", "RAC"}) {
      // Each plot file holds its own extension plus " data", so every copy can be traced back to
      // its source.
      if (std::string(c.plots).find(ext) != std::string::npos) WriteFile(base + "." + ext, ext + " data\r\n");
    }
    TEditForm* editor = NewEditor();
    ASSERT_TRUE(editor->OpenFile(QString::fromStdString(from)));
    boxes_.AnswerSave(QString::fromStdString(root.file(c.to)), c.filter);
    EXPECT_TRUE(editor->FileSaveasItemClick());

    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(root.path())) {
      const std::string path = e.path().string();
      // A path's last three characters serve as its extension. Paths under the old base are the
      // sources and are skipped, and so is anything that is not a plot file.
      const std::string ext = path.size() > 3 ? path.substr(path.size() - 3) : "";
      if (path.rfind(base, 0) == 0 || (ext != "TTC" && ext != "PFP" && ext != "RAC")) continue;
      // Paths are made relative to the root so that they compare with the table's entries.
      made.push_back(path.substr(root.path().string().size() + 1));
      EXPECT_EQ(ReadFile(path), ext + " data\r\n") << path;
    }
    std::sort(made.begin(), made.end());
    std::vector<std::string> expected(c.copies.begin(), c.copies.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);
    // The old plot files are kept as they were.
    for (const std::string ext : {"TTC", "PFP", "RAC"}) {
      if (fs::exists(base + "." + ext)) {
        EXPECT_EQ(ReadFile(base + "." + ext), ext + " data\r\n");
      }
    }
    // The window is closed and deleted before the temporary tree goes away at the end of the
    // iteration.
    editor->close();
    ProcessEvents();
  }
  // Each tree lived in its own temporary folder, so the program folder must still hold only
  // CURRENT.OUT.
  for (const auto& e : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(e.path().filename(), "CURRENT.OUT") << "nothing in the program's folder";
  }
}

TEST_F(EditorTest, APlotFileCopyReplacesAnOlderOne) {
  // A plot file already under the new name is replaced by the copy, and the report is written
  // under its new name.
  WriteFile(file("run1.TTC"), "new\r\n");
  WriteFile(file("run2.TTC"), "old\r\n");
  TEditForm* editor = Opened("run1.OUT", "report\r\n");
  boxes_.AnswerSave(Path(QStringLiteral("run2.OUT")), 3);
  EXPECT_TRUE(editor->FileSaveasItemClick());
  EXPECT_EQ(ReadFile(file("run2.TTC")), "new\r\n");
  EXPECT_EQ(ReadFile(file("run2.OUT")), "report\r\n");
}

TEST_F(EditorTest, ADeclinedOverwriteNamesTheWindowAndEverySaveAsksUntilYes) {
  // Declining the overwrite leaves B.OUT untouched and writes no plot copies. The window still
  // takes the new name and stays modified, so the next Save asks again.
  WriteFile(file("run1.TTC"), "ttc\r\n");
  WriteFile(file("B.OUT"), "keep\r\n");
  TEditForm* editor = Opened("run1.OUT", "report\r\n");
  Type(editor, QStringLiteral("new "));
  boxes_.AnswerSave(Path(QStringLiteral("B.OUT")), 3);
  boxes_.Answer(BoxResult::No);
  EXPECT_FALSE(editor->FileSaveasItemClick());
  const QString question = QStringLiteral("OK to overwrite ") + Path(QStringLiteral("B.OUT"));
  EXPECT_EQ(boxes_.Texts(), QStringList({question}));
  EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Confirm"));
  EXPECT_EQ(boxes_.Asked.back().Buttons, BoxButtons::YesNoCancel);
  EXPECT_EQ(editor->FileName, Path(QStringLiteral("B.OUT")));
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("B.OUT"));
  EXPECT_EQ(ReadFile(file("B.OUT")), "keep\r\n");
  EXPECT_FALSE(fs::exists(file("B.TTC"))) << "no copies without the report";
  EXPECT_EQ(Panel(1), QStringLiteral("Modified"));

  // Cancel and No on a plain Save both keep the file and the modified mark, and each round asks
  // the same question.
  for (BoxResult answer : {BoxResult::Cancel, BoxResult::No}) {
    boxes_.Answer(answer);
    EXPECT_FALSE(editor->FileSaveItemClick());
    EXPECT_EQ(ReadFile(file("B.OUT")), "keep\r\n");
    EXPECT_TRUE(Modified(editor));
  }
  boxes_.Answer(BoxResult::Yes);
  EXPECT_TRUE(editor->FileSaveItemClick());
  EXPECT_EQ(ReadFile(file("B.OUT")), "new report\r\n");
  EXPECT_EQ(Panel(1), QString());
  // Four questions so far: the one after Save As, then Cancel, No and Yes.
  EXPECT_EQ(boxes_.Texts(), QStringList({question, question, question, question}));
  Type(editor, QStringLiteral("x"));
  // After one Yes the window stops asking for this name, so only the new text's save happens, and
  // the box count stays at five.
  EXPECT_TRUE(editor->FileSaveItemClick()) << "confirmed once: no further question";
  EXPECT_EQ(boxes_.Asked.size(), 5u);
}

TEST_F(EditorTest, AnOverwriteWithYesSavesAndCopies) {
  // With Yes, the report overwrites B.OUT, and its .PFP is copied beside it as B.PFP.
  WriteFile(file("run1.PFP"), "pfp\r\n");
  WriteFile(file("B.OUT"), "old\r\n");
  TEditForm* editor = Opened("run1.OUT", "report\r\n");
  boxes_.AnswerSave(Path(QStringLiteral("B.OUT")), 3);
  boxes_.Answer(BoxResult::Yes);
  EXPECT_TRUE(editor->FileSaveasItemClick());
  EXPECT_EQ(ReadFile(file("B.OUT")), "report\r\n");
  EXPECT_EQ(ReadFile(file("B.PFP")), "pfp\r\n");
}

TEST_F(EditorTest, SaveOfAnUntitledWindowGoesThroughSaveAsAndCancelSavesNothing) {
  // Save on an untitled window opens Save As with "Untitled" as the proposed name. Cancelling
  // changes nothing: the mark, the name and the form's last name stay, and no file is written.
  TEditForm* editor = NewEditor();
  Type(editor, QStringLiteral("typed"));
  boxes_.AnswerCancel(BoxKind::SaveFile);
  EXPECT_FALSE(editor->FileSaveItemClick());
  EXPECT_EQ(boxes_.Asked.front().FileName, QStringLiteral("Untitled"));
  EXPECT_EQ(editor->FileName, QStringLiteral("Untitled"));
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Untitled"));
  EXPECT_TRUE(Modified(editor));
  EXPECT_EQ(Panel(1), QStringLiteral("Modified")) << "a cancelled Save As keeps the mark";
  EXPECT_EQ(Form().LastEditorFileName, QStringLiteral("Untitled"));
  for (const auto& e : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(e.path().filename(), "CURRENT.OUT") << "nothing was written";
  }

  // Filter 1 turns "NEW" into NEW.DAT, and the modified mark clears once the file is written.
  boxes_.AnswerSave(Path(QStringLiteral("NEW")), 1);
  EXPECT_TRUE(editor->FileSaveItemClick());
  EXPECT_EQ(ReadFile(file("NEW.DAT")), "typed");
  EXPECT_EQ(Panel(1), QString());
}

// Failed saves.

TEST_F(EditorTest, AFailedSaveShowsTheErrorAndLosesNothing) {
  // The opened file's folder is removed before saving. The save fails with the system's reason
  // after the quoted name, and the text and the modified mark stay.
  fs::create_directory(file("gone"));
  TEditForm* editor = Opened("gone/RUN.DAT", "1\r\n");
  fs::remove_all(file("gone"));
  Type(editor, QStringLiteral("0"));
  boxes_.Answer(BoxResult::Ok);
  EXPECT_FALSE(editor->FileSaveItemClick());
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Solvarix"));
  EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Error);
  EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("Cannot create file \"") + Path(QStringLiteral("gone/RUN.DAT")) +
                                      "\". No such file or directory");
  EXPECT_EQ(Text(editor), QStringLiteral("01\n"));
  EXPECT_TRUE(Modified(editor));
  EXPECT_EQ(Panel(1), QStringLiteral("Modified"));
  // The failed save must not recreate the missing folder.
  EXPECT_FALSE(fs::exists(file("gone")));
}

TEST_F(EditorTest, AReadOnlyFolderStillTakesTheFileItHolds) {
  fs::create_directory(file("ro"));
  TEditForm* editor = Opened("ro/RUN.DAT", "1\r\n");
  // With the folder read-only no new file can be made in it, so the save must still succeed by
  // writing RUN.DAT in place.
  fs::permissions(file("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  Type(editor, QStringLiteral("0"));
  EXPECT_TRUE(editor->FileSaveItemClick());
  // Permissions are restored before the file is read and before the fixture removes the folder.
  fs::permissions(file("ro"), fs::perms::owner_all);
  EXPECT_EQ(ReadFile(file("ro/RUN.DAT")), "01\r\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(file("ro"))) left.push_back(e.path().filename().string());
  // Only RUN.DAT is left in the folder afterwards.
  EXPECT_EQ(left, std::vector<std::string>({"RUN.DAT"})) << "no temporary file is left";
}

// A disk that refuses the save: the reason in the box, and every file as it was.

struct RefusedSave {
  // Name of the case for SCOPED_TRACE.
  const char* what;
  // Puts the small file system into a state where writes fail.
  std::function<void(SmallFileSystem&)> refuse;
  // The system's error text expected after the file name in the box.
  const char* reason;
};

// Fill(0) leaves no room (a later Fill(8192) leaves room for small copies), and MakeReadOnly makes
// the whole file system refuse writes.
const RefusedSave kRefusedSaves[] = {
    {"full disk", [](SmallFileSystem& d) { d.Fill(0); }, "No space left on device"},
    {"read-only file system", [](SmallFileSystem& d) { d.MakeReadOnly(); }, "Read-only file system"},
};

TEST_F(EditorTest, ASaveThatTheDiskRefusesNamesTheReasonAndKeepsTheFile) {
  // The program folder is backed by a small file system that the cases below can fill or make
  // read-only.
  SmallFileSystem disk(dir_.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  const std::string sqd = Example("H2L.SQD");
  // The example's size is checked so that the case cannot pass on an empty or different file.
  ASSERT_EQ(sqd.size(), 1389u);
  TEditForm* editor = Opened("H2L.SQD", sqd);
  for (const RefusedSave& c : kRefusedSaves) {
    SCOPED_TRACE(c.what);
    // Disk states carry over between cases, so the read-only case follows a full disk.
    c.refuse(disk);
    Type(editor, QStringLiteral("x"));
    boxes_.Asked.clear();
    boxes_.Answer(BoxResult::Ok);
    EXPECT_FALSE(editor->FileSaveItemClick());
    ASSERT_EQ(boxes_.Asked.size(), 1u);
    EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Solvarix"));
    EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Error);
    EXPECT_EQ(boxes_.Asked[0].Text,
              QStringLiteral("Cannot create file \"") + Path(QStringLiteral("H2L.SQD")) + "\". " + c.reason);
    EXPECT_EQ(ReadFile(file("H2L.SQD")), sqd);
    EXPECT_TRUE(Modified(editor));
    EXPECT_EQ(Panel(1), QStringLiteral("Modified"));
    // Only the files that were there before remain, so a refused save leaves nothing half-written
    // behind.
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"CURRENT.OUT", "H2L.SQD"})) << "no temporary file stays";
  }
}

// A save in place (the folder takes no temporary file) that fails once it has
// changed the file puts the old text back; where that fails too, the box says
// that the file is damaged.
TEST_F(EditorTest, ASaveInPlaceThatCannotPutTheOldTextBackSaysTheFileIsDamaged) {
  // InLockedFolder gives a folder where no new file can be made, so the save must write RUN.DAT in
  // place. A watcher on pwrite then cuts the first write in half and fails the second with EIO.
  const std::string old = "the old text\r\n";
  const QString name = Path(QStringLiteral("locked/RUN.DAT"));
  struct Case {
    const char* what;
    bool oldPutBack;
    QString box;
    std::string holds;
  };
  const Case cases[] = {
      {"the old text put back", true, QStringLiteral("Cannot create file \"") + name + "\". Input/output error", old},
      // Half of the new text: 3000 typed characters and the 14 bytes of the old line.
      {"the old text not put back", false,
       QStringLiteral("Cannot create file \"") + name +
           "\". Input/output error, and its old contents could not be put back: the file is damaged",
       std::string(1507, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file("locked"));
    // The callback writes the file's old text, and InLockedFolder returns its path inside the
    // locked folder.
    const std::string path =
        InLockedFolder(file("locked"), "RUN.DAT", [&](const std::string& p) { WriteFile(p, old); });
    TEditForm* editor = NewEditor();
    ASSERT_TRUE(editor->OpenFile(name));
    // The new text is 3000 "n" plus the 14 bytes of the old line, 3014 bytes in all.
    Type(editor, QString(3000, QLatin1Char('n')));
    // The file's inode identifies it, so the watcher touches only writes to RUN.DAT and not other
    // files the process writes.
    struct stat target {};
    ASSERT_EQ(::stat(path.c_str(), &target), 0);
    boxes_.Asked.clear();
    boxes_.Answer(BoxResult::Ok);
    {
      PlainUser user;
      // The save runs as a plain user; where that user cannot be set up, the test is skipped and
      // gives the reason.
      if (!user.Ready()) GTEST_SKIP() << user.Why();
      SystemCallWatch watch;
      int writes = 0;
      // The first write of the file takes half its bytes, the next fails, and
      // so do the writes after it unless the old text is to go back.
      watch.Before = [&](SystemCall& call) {
        struct stat st {};
        // Only pwrite calls to the target's inode count; a return of 0 lets a call through
        // unchanged.
        if (call.What != SystemCall::Kind::Pwrite || ::fstat(call.Fd, &st) != 0 || st.st_ino != target.st_ino) return 0;
        ++writes;
        // The first write is shortened to half its bytes and goes through, so the file has already
        // changed when the failure comes.
        if (writes == 1) call.Count /= 2;
        // The second write fails. Later writes, the attempt to put the old text back, fail only in
        // the damaged case.
        return writes == 2 || (writes > 2 && !c.oldPutBack) ? EIO : 0;
      };
      EXPECT_FALSE(editor->FileSaveItemClick());
      // Three or more writes show that the restore was attempted.
      EXPECT_GE(writes, 3) << "the old text was tried";
    }
    ASSERT_EQ(boxes_.Asked.size(), 1u);
    EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Solvarix"));
    EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Error);
    EXPECT_EQ(boxes_.Asked[0].Text, c.box);
    EXPECT_EQ(ReadFile(path), c.holds);
    EXPECT_TRUE(Modified(editor));
    EXPECT_EQ(Panel(1), QStringLiteral("Modified"));
    // The editor still holds the typed text ahead of the old line, so nothing is lost from the
    // window.
    EXPECT_EQ(Text(editor), QString(3000, QLatin1Char('n')) + "the old text\n");
  }
}

TEST_F(EditorTest, SaveAsOfAReportOnAFullDiskKeepsEveryFileAsItWas) {
  // On a full disk each write fails. After Yes to the overwrite question, one error box comes for
  // each plot-file copy (.TTC, .PFP, .RAC) and then one for the report, and every file keeps its
  // bytes.
  SmallFileSystem disk(dir_.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  const std::map<std::string, std::string> before = {
      {"run1.TTC", "new TTC data\r\n"}, {"run1.PFP", "new PFP data\r\n"}, {"run1.RAC", "new RAC data\r\n"},
      {"run2.OUT", "the old report\r\n"}, {"run2.TTC", "old TTC data\r\n"}, {"run2.PFP", "old PFP data\r\n"}};
  for (const auto& [name, bytes] : before) WriteFile(file(name), bytes);
  TEditForm* editor = Opened("run1.OUT", "report\r\n");
  disk.Fill(0);
  Type(editor, QStringLiteral("x"));
  boxes_.AnswerSave(Path(QStringLiteral("run2.OUT")), 3);
  boxes_.Answer(BoxResult::Yes);
  // Four Ok answers, one for each error box.
  for (int box = 0; box < 4; ++box) boxes_.Answer(BoxResult::Ok);
  EXPECT_FALSE(editor->FileSaveasItemClick());
  QStringList texts = {QStringLiteral("OK to overwrite ") + Path(QStringLiteral("run2.OUT"))};
  for (const char* name : {"run2.TTC", "run2.PFP", "run2.RAC", "run2.OUT"}) {
    texts << QStringLiteral("Cannot create file \"") + Path(QString::fromLatin1(name)) + "\". No space left on device";
  }
  EXPECT_EQ(boxes_.Texts(), texts) << "every copy and then the report";
  for (const auto& [name, bytes] : before) EXPECT_EQ(ReadFile(file(name)), bytes) << name;
  EXPECT_EQ(ReadFile(file("run1.OUT")), "report\r\n");
  // The listing must equal the files written before plus the report and CURRENT.OUT. run2.RAC,
  // which had no older version, must not appear, and no temporary file may remain.
  std::vector<std::string> names = {"CURRENT.OUT", "run1.OUT"};
  for (const auto& entry : before) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(disk.Names(), names) << "no copy and no temporary file is left";
}

// Save As of a report where the copy of one plot file, the .PFP, fails: its
// box names the copy and the reason, as the report's own box does, and the
// copies before and after it and the report itself are still saved.
TEST_F(EditorTest, APlotFileThatCannotBeCopiedGetsItsBoxAndTheSaveGoesOn) {
  // More than the full disk has room for; a write cut short takes half of it.
  const std::string big(20000, 'p');
  // The case table below covers six ways of failing the .PFP copy. They are an unreadable source,
  // a source the plain user may not read, a full disk, a read-only target in a locked folder, and
  // a write in place cut off halfway, with and without the old bytes put back.
  enum class Folder { Open, Locked, FullDisk };  // Locked: takes no new file, so every file is written in place
  enum class Midway { No, OldPutBack, OldNotPutBack };  // a write in place of the copy fails after half its bytes
  struct Case {
    const char* what;
    Folder folder;
    bool plainUser;  // saved by a user without an administrator's rights
    std::function<void(const std::string& from, const std::string& to)> spoil;  // the old and the new .PFP
    Midway midway;
    const char* reason;  // "%1": the old .PFP
    std::string holds;   // the new .PFP after the save
  };
  const std::string old = "old PFP\r\n";
  const auto none = [](const std::string&, const std::string&) {};
  const Case cases[] = {
      {"a copy that fails to read", Folder::Open, false,
       [](const std::string& from, const std::string&) {
         // The process's own memory opens as a regular file, but reading its first page fails.
         fs::remove(from);
         fs::create_symlink("/proc/self/mem", from);
       },
       Midway::No, "Read error on file \"%1\". Input/output error", old},
      {"a copy the user may not read", Folder::Open, true,
       [](const std::string& from, const std::string&) { ::chmod(from.c_str(), 0); }, Midway::No,
       "Read error on file \"%1\". Permission denied", old},
      {"a full disk", Folder::FullDisk, false, none, Midway::No, "No space left on device", old},
      {"in place, over a read-only file", Folder::Locked, true,
       [](const std::string&, const std::string& to) { ::chmod(to.c_str(), 0444); }, Midway::No,
       "Permission denied", old},
      {"in place, the old contents put back", Folder::Locked, true, none, Midway::OldPutBack,
       "Input/output error", old},
      {"in place, the old contents not put back", Folder::Locked, true, none, Midway::OldNotPutBack,
       "Input/output error, and its old contents could not be put back: the file is damaged",
       big.substr(0, big.size() / 2)},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder under the program folder, from case1 on.
    const std::string folder = file("case" + std::to_string(++number));
    fs::create_directory(folder);
    std::optional<SmallFileSystem> disk;
    if (c.folder == Folder::FullDisk) {
      disk.emplace(folder, 128 * 1024);
      // The full-disk case only runs where the small file system can be set up.
      SVX_NEEDS_SMALL_FILE_SYSTEM(*disk);
    }
    const std::map<std::string, std::string> files = {
        {"run1.OUT", "report\r\n"}, {"run1.TTC", "TTC data\r\n"}, {"run1.PFP", big},
        {"run1.RAC", "RAC data\r\n"}, {"run2.OUT", "old report\r\n"}, {"run2.TTC", "old TTC\r\n"},
        {"run2.PFP", old}, {"run2.RAC", "old RAC\r\n"}};
    // A plain-user case hands each file, and afterwards the folder, to that user through
    // PlainUser::Give.
    for (const auto& [name, bytes] : files) {
      WriteFile(folder + "/" + name, bytes);
      if (c.plainUser) PlainUser::Give(folder + "/" + name);
    }
    if (c.plainUser) PlainUser::Give(folder);
    // Mode 0555 takes write permission away from the folder, so no new file can be made in it.
    if (c.folder == Folder::Locked) ::chmod(folder.c_str(), 0555);
    const std::string from = folder + "/run1.PFP";
    const std::string to = folder + "/run2.PFP";
    // The spoiler runs after every file is written, so each case breaks only the .PFP, either its
    // source or its target.
    c.spoil(from, to);
    struct stat target {};
    // The inode of run2.PFP is taken after spoiling, so the watcher recognises writes to that
    // file.
    ASSERT_EQ(::stat(to.c_str(), &target), 0);

    TEditForm* editor = NewEditor();
    ASSERT_TRUE(editor->OpenFile(QString::fromStdString(folder + "/run1.OUT")));
    // The disk is filled only after the report is open.
    if (disk) disk->Fill(8192);  // room for each small copy, not for the .PFP
    {
      std::optional<PlainUser> user;
      if (c.plainUser) {
        user.emplace();
        if (!user->Ready()) GTEST_SKIP() << user->Why();
      }
      boxes_.Asked.clear();
      boxes_.AnswerSave(QString::fromStdString(folder + "/run2.OUT"), 3);
      // Yes answers the overwrite question for run2.OUT, and Ok answers the single error box for
      // the .PFP copy.
      boxes_.Answer(BoxResult::Yes);
      boxes_.Answer(BoxResult::Ok);
      SystemCallWatch watch;
      int writes = 0;
      watch.Before = [&](SystemCall& call) {
        struct stat st {};
        if (c.midway == Midway::No || call.What != SystemCall::Kind::Pwrite || ::fstat(call.Fd, &st) != 0 ||
            st.st_ino != target.st_ino) {
          return 0;
        }
        ++writes;
        if (writes == 1) call.Count /= 2;
        return writes == 2 || (writes > 2 && c.midway == Midway::OldNotPutBack) ? EIO : 0;
      };
      // Save As still succeeds: a failing copy does not stop the other copies or the save of the
      // report.
      EXPECT_TRUE(editor->FileSaveasItemClick());
    }
    // Three boxes: the save dialog, the overwrite question and the .PFP error.
    ASSERT_EQ(boxes_.Asked.size(), 3u);
    EXPECT_EQ(boxes_.Asked[2].Caption, QStringLiteral("Solvarix"));
    EXPECT_EQ(boxes_.Asked[2].Icon, BoxIcon::Error);
    // The reason may contain %1, which arg fills with the source path for the read failures; the
    // other reasons carry no placeholder.
    EXPECT_EQ(boxes_.Asked[2].Text, QStringLiteral("Cannot create file \"") + QString::fromStdString(to) + "\". " +
                                        QString::fromLatin1(c.reason).arg(QString::fromStdString(from)));
    EXPECT_EQ(ReadFile(to), c.holds);
    EXPECT_EQ(ReadFile(folder + "/run2.TTC"), "TTC data\r\n");
    EXPECT_EQ(ReadFile(folder + "/run2.RAC"), "RAC data\r\n");
    EXPECT_EQ(ReadFile(folder + "/run2.OUT"), "report\r\n");
    // The report itself was saved, so the window is no longer modified.
    EXPECT_FALSE(Modified(editor));
    editor->close();
    ProcessEvents();
  }
}

// Closing.

TEST_F(EditorTest, CloseAsksWhenModifiedAndYesNoCancelDoWhatTheySay) {
  // Closing a modified window asks "Save changes to <path>?" with Yes, No and Cancel: Yes saves
  // and closes, No closes without saving, and Cancel keeps the window.
  struct Case {
    BoxResult answer;
    bool closes;
    const char* file;
  };
  const Case cases[] = {
      {BoxResult::Yes, true, "x1\r\n"},
      {BoxResult::No, true, "1\r\n"},
      {BoxResult::Cancel, false, "1\r\n"},
  };
  for (const Case& c : cases) {
    TEditForm* editor = Opened("RUN.DAT", "1\r\n");
    // The QPointer becomes null once the window is deleted, which shows whether it closed.
    QPointer<TEditForm> alive(editor);
    Type(editor, QStringLiteral("x"));
    boxes_.Asked.clear();
    boxes_.Answer(c.answer);
    editor->FileCloseItemClick();
    ProcessEvents();
    const QString question = QStringLiteral("Save changes to ") + Path(QStringLiteral("RUN.DAT")) + "?";
    EXPECT_EQ(boxes_.Texts(), QStringList({question}));
    EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(alive.isNull(), c.closes);
    EXPECT_EQ(ReadFile(file("RUN.DAT")), c.file);
    if (alive) {
      EXPECT_EQ(Text(editor), QStringLiteral("x1\n"));
      // The flag is cleared so that the final close asks nothing and needs no queued answer.
      editor->Editor->document()->setModified(false);
      editor->close();
      ProcessEvents();
    }
  }
}

TEST_F(EditorTest, AnUnmodifiedWindowClosesWithoutAQuestionAndFreesItself) {
  // An unmodified window closed through its subwindow is deleted, leaving the MDI area empty
  // without asking anything.
  QPointer<TEditForm> editor(Opened("RUN.DAT", "1\r\n"));
  Form().MdiArea->currentSubWindow()->close();
  ProcessEvents();
  EXPECT_TRUE(editor.isNull());
  EXPECT_TRUE(Form().MdiArea->subWindowList().isEmpty());
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST_F(EditorTest, CloseWithYesStaysOpenWhenNothingWasSaved) {
  // Yes means save first. When the save does not happen, because Save As was cancelled or the
  // write failed, each window must stay open with its text.
  TEditForm* untitled = NewEditor();
  Type(untitled, QStringLiteral("typed"));
  fs::create_directory(file("gone"));
  TEditForm* failing = Opened("gone/RUN.DAT", "1\r\n");
  Type(failing, QStringLiteral("x"));
  fs::remove_all(file("gone"));

  boxes_.Answer(BoxResult::Yes);
  // The untitled window's Yes leads to the Save dialog, which is cancelled here.
  boxes_.AnswerCancel(BoxKind::SaveFile);
  untitled->close();
  boxes_.Answer(BoxResult::Yes);
  boxes_.Answer(BoxResult::Ok);  // the error box
  failing->close();
  ProcessEvents();
  EXPECT_EQ(Form().MDIChildCount(), 2);
  EXPECT_EQ(Text(untitled), QStringLiteral("typed"));
  EXPECT_EQ(Text(failing), QStringLiteral("x1\n"));
  const QStringList texts = boxes_.Texts();
  // Three boxes in order: the two questions and the write error, which the Save dialog does not
  // add to.
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[0], QStringLiteral("Save changes to Untitled?"));
  EXPECT_EQ(texts[1], QStringLiteral("Save changes to ") + Path(QStringLiteral("gone/RUN.DAT")) + "?");
  EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Cannot create file"))) << texts[2].toStdString();
}

TEST_F(EditorTest, ClosingTheProgramAsksTheEditorFirst) {
  // Exit from the editor's menu closes the windows first. The modified window's question comes up,
  // and Cancel stops the program from closing, so no other question follows.
  TEditForm* editor = Opened("RUN.DAT", "1\r\n");
  Type(editor, QStringLiteral("x"));
  boxes_.Answer(BoxResult::Cancel);
  Trigger(editor, QStringLiteral("FileExitItem"));
  ProcessEvents();
  EXPECT_EQ(boxes_.Texts(), QStringList({QStringLiteral("Save changes to ") + Path(QStringLiteral("RUN.DAT")) + "?"}))
      << "no \"End the program?\"";
  EXPECT_TRUE(Form().isVisible());
  EXPECT_EQ(Form().MDIChildCount(), 1);
}

// The File menu's other items.

TEST_F(EditorTest, TheFileMenuReachesTheMainWindowsCommands) {
  TMainForm& f = Form();
  // The editor's File items reach the main form: New and Open add windows, newest first in
  // Captions, and Close All asks each modified window.
  TEditForm* editor = Opened("RUN.DAT", "1\r\n");
  Type(editor, QStringLiteral("x"));
  EXPECT_EQ(Panel(1), QStringLiteral("Modified"));
  Trigger(editor, QStringLiteral("FileNewItem"));
  EXPECT_EQ(Captions(), QStringList({"Untitled", "RUN.DAT"}));
  // The new window is active, so the panel shows its state rather than RUN.DAT's.
  EXPECT_EQ(Panel(1), QString());

  WriteFile(file("H2A.DAT"), "2\r\n");
  boxes_.AnswerOpen(Path(QStringLiteral("H2A.DAT")));
  Trigger(editor, QStringLiteral("FileOpenItem"));
  EXPECT_EQ(Captions(), QStringList({"H2A.DAT", "Untitled", "RUN.DAT"}));

  boxes_.Answer(BoxResult::No);  // RUN.DAT's question
  Trigger(editor, QStringLiteral("CloseAll"));
  ProcessEvents();
  // No answered RUN.DAT's question, so Close All closed every window and left the file as it was.
  EXPECT_EQ(f.MDIChildCount(), 0);
  EXPECT_EQ(ReadFile(file("RUN.DAT")), "1\r\n");
}

// A file that cannot be read gets its box and leaves no empty editor: a
// missing one, a FIFO (without waiting for a writer), one the user may not
// read, and one whose read fails after it has opened.
TEST_F(EditorTest, FileOpenOfAFileThatCannotBeReadLeavesNoWindow) {
  // An untitled window opened first must be the only window after each failed open.
  TMainForm& f = Form();
  f.FileNewItemClick();
  ASSERT_EQ(Captions(), QStringList({"Untitled"}));
  FifoGuard fifo(file("PIPE.DAT"));
  WriteFile(file("LOCKED.DAT"), "1\r\n");
  ::chmod(file("LOCKED.DAT").c_str(), 0);
  // Root can read a file of mode 0, so LOCKED.DAT is only tried when not running as root.
  const bool asRoot = ::geteuid() == 0;
  std::vector<const char*> names = {"GONE.OUT", "PIPE.DAT"};
  if (!asRoot) names.push_back("LOCKED.DAT");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    boxes_.Asked.clear();
    // Each round queues the open dialog's answer with filter 2 and then an Ok for the warning.
    boxes_.AnswerOpen(Path(QString::fromLatin1(name)), 2);
    boxes_.Answer(BoxResult::Ok);
    f.FileOpenItemClick();
    ProcessEvents();
    // The box shows only the bare name in single quotes.
    EXPECT_EQ(boxes_.Texts(), QStringList({QStringLiteral("Cannot open file '%1'").arg(QLatin1String(name))}));
    EXPECT_EQ(Captions(), QStringList({"Untitled"})) << "the window that was there before, and no other";
  }
  // The FIFO's open must not have blocked waiting for a writer.
  EXPECT_FALSE(fifo.Waited());
  // A report that opens as a regular file and then fails to read (the
  // memory of this process, from the unmapped page at offset 0) gets the box
  // of its read error, and the same end.
  fs::create_symlink("/proc/self/mem", file("UNREADABLE.OUT"));
  // The same read error is expected for the device path and for a symlink to it.
  for (const QString& name : {QStringLiteral("/proc/self/mem"), Path(QStringLiteral("UNREADABLE.OUT"))}) {
    SCOPED_TRACE(name.toStdString());
    boxes_.Asked.clear();
    boxes_.AnswerOpen(name, 2);
    boxes_.Answer(BoxResult::Ok);
    // Clicked as the user does, so that nothing thrown gets past the handler
    // of the application.
    QTest::mouseClick(f.OpenButton, Qt::LeftButton);
    ProcessEvents();
    // Two recorded boxes: the open dialog and the read error.
    ASSERT_EQ(boxes_.Asked.size(), 2u) << "the open dialog and one box";
    const RecordedBox& box = boxes_.Asked[1];
    EXPECT_EQ(box.Caption, QStringLiteral("Solvarix"));
    EXPECT_EQ(box.Icon, BoxIcon::Error);
    EXPECT_EQ(box.Text,
              QStringLiteral("Read error on file \"%1\". %2").arg(name, QString::fromLocal8Bit(std::strerror(EIO))));
    EXPECT_EQ(Captions(), QStringList({"Untitled"})) << "no empty window";
  }
  EXPECT_TRUE(E.PfpFileName.empty()) << "nothing further happens";
  // The second place of the cascade, one title bar from the first.
  f.FileNewItemClick();
  // CreationOrder puts the newest window last. Equal x and y between 10 and 60 pixels show that it
  // took the cascade's second place, right after the untitled window.
  const QPoint second = f.MdiArea->subWindowList(QMdiArea::CreationOrder).back()->pos();
  EXPECT_EQ(second.x(), second.y());
  EXPECT_GT(second.x(), 10) << "about a title bar";
  EXPECT_LT(second.x(), 60) << "the failed windows' places were taken";
}

TEST_F(EditorTest, PrintGivesTheFileNameAsTheDocumentsTitle) {
  // Printing goes through the recorded print dialog, whose answer turns the printer into a PDF
  // writer. The PDF's /Title must be the window's full path.
  TEditForm* editor = Opened("RUN.OUT", "Report line\r\n");
  const std::string pdf = file("report.pdf");
  boxes_.AnswerPrint([&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
  });
  Trigger(editor, QStringLiteral("FilePrintItem"));
  ASSERT_TRUE(fs::exists(pdf));
  const std::string bytes = ReadFile(pdf);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  // The title: a string of UTF-16 bytes after a byte-order mark.
  std::string title = "/Title (\xfe\xff";
  for (QChar c : Path(QStringLiteral("RUN.OUT"))) {
    // Each UTF-16 unit is written high byte first, as the mark before it requires; "R" becomes
    // 0x00 then 0x52.
    title += {static_cast<char>(c.unicode() >> 8), static_cast<char>(c.unicode())};
  }
  EXPECT_NE(bytes.find(title + ")"), std::string::npos);

  // A cancelled print dialog writes no PDF, and the printer setup item opens its own dialog kind.
  boxes_.AnswerCancel(BoxKind::Print);
  fs::remove(pdf);
  editor->FilePrintItemClick();
  EXPECT_FALSE(fs::exists(pdf));
  boxes_.AnswerCancel(BoxKind::PrinterSetup);
  Trigger(editor, QStringLiteral("FilePrintersetupItem"));
  EXPECT_EQ(boxes_.Asked.back().Kind, BoxKind::PrinterSetup);
}

// The text of a PDF as pdftotext gives it with `options`; "-raw": in the
// order it was drawn, the pages separated by form feeds.
std::optional<QString> PdfText(const std::string& pdf, const QStringList& options, QString* why) {
  // Runs the tool with the given options, UTF-8 output and "-" for standard output, and returns
  // what it printed. A missing tool, a timeout of 60 seconds, a crash or a non-zero exit gives
  // nullopt with the reason in *why.
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) {
    *why = QStringLiteral("pdftotext is missing: scripts/setup-deps installs it (poppler-utils)");
    return std::nullopt;
  }
  QProcess process;
  process.start(tool, options + QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                            QString::fromStdString(pdf), QStringLiteral("-")});
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    *why = QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString WithoutBlanks(QString text) {
  // Removes every whitespace character, so texts compare character for character however their
  // lines were wrapped.
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  return text;
}

// The printed text without the page numbers (each page's last line).
QString WithoutPageNumbers(const QString& pdfText, int* pages) {
  // Pages are split at form feeds, and empty pieces after the last page are dropped before the
  // pages are counted.
  QStringList sheets = pdfText.split(QLatin1Char('\f'));
  while (!sheets.isEmpty() && sheets.back().trimmed().isEmpty()) sheets.pop_back();
  *pages = static_cast<int>(sheets.size());
  QStringList text;
  for (int page = 1; page <= sheets.size(); ++page) {
    QStringList lines = sheets[page - 1].trimmed().split(QLatin1Char('\n'));
    // Each page's last line must be its number, counting from 1; that line is then removed from
    // the text.
    EXPECT_EQ(lines.back().trimmed(), QString::number(page)) << "the page number ends page " << page;
    lines.pop_back();
    text += lines;
  }
  return text.join(QLatin1Char('\n'));
}

// Whether the words of `line` stand one after the other among `words`.
bool HasWordsOf(const QStringList& words, const QString& line) {
  // Slides the words of `line` across `words` and returns true at the first position where all of
  // them match in order. An empty line matches at position 0.
  const QStringList wanted = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (qsizetype at = 0; at + wanted.size() <= words.size(); ++at) {
    if (std::equal(wanted.begin(), wanted.end(), words.begin() + at)) return true;
  }
  return false;
}

// The report of a run of TWOSYS.DAT in `dir`, CURRENT.OUT, with "\n"
// between its lines.
QString TwosysReport(const TempDir& dir) {
  // Writes the input and an IN.IN naming input and output, runs the program in `dir`, and returns
  // CURRENT.OUT with its CRs removed. The run must end with status 0.
  WriteFile(dir.file("TWOSYS.DAT"), Fixture("TWOSYS.DAT"));
  WriteFile(dir.file("IN.IN"), "TWOSYS.DAT\r\nCURRENT.OUT\r\n");
  TempDir logs;
  EXPECT_EQ(RunSvx(dir.path(), logs, "").status, 0) << "the run of TWOSYS.DAT";
  return QString::fromLatin1(ReadFile(dir.file("CURRENT.OUT"))).remove(QLatin1Char('\r'));
}

// Long lines are cut at the page's width on paper, whatever the screen
// shows: the far right columns of a report are printed, on a small page and
// in a large font as well, and the window is left as it was.
TEST_F(EditorTest, APrintedReportHoldsEveryCharacterOfItsLongLines) {
  const QString report = TwosysReport(dir_);
  ASSERT_FALSE(report.isEmpty());
  const QStringList reportLines = report.split(QLatin1Char('\n'));
  // Lines with content are counted because pdftotext drops empty lines; if long lines wrapped, the
  // printed text must have more lines than these.
  const auto nonEmptyLines = std::count_if(reportLines.begin(), reportLines.end(),
                                           [](const QString& line) { return !line.trimmed().isEmpty(); });
  // Far right of the page: the last value of the first TABLE 2 row, the
  // total L of the input's first point (Cbt(2) = 0.0002), and the lgBETA
  // of OH with the additive values after it.
  const QRegularExpression table2Row(QStringLiteral("^  1\\. .*\\| +2\\.0000E-0003  2\\.0000E-0004$"));
  const QRegularExpression betaRow(QStringLiteral("^  5\\. +0 -1 +-13\\.780 +0\\.000 +0\\.000$"));
  // value(0) gives an empty string when no line matches, which the assert below catches together
  // with the report.
  const QStringList farRight = {reportLines.filter(table2Row).value(0), reportLines.filter(betaRow).value(0)};
  for (const QString& line : farRight) {
    ASSERT_FALSE(line.isEmpty()) << report.toStdString();
    // Only lines of more than 120 characters prove anything about cutting at the page's width.
    ASSERT_GT(line.size(), 120) << "wider than a page: " << line.toStdString();
  }

  struct Case {
    const char* name;
    bool wordWrap;
    QPageSize::PageSizeId page;
    int fontPoints;  // 0: the editor's own font
  };
  for (const Case c : {Case{"word wrap off, A4", false, QPageSize::A4, 0},
                       Case{"word wrap on, A4", true, QPageSize::A4, 0},
                       Case{"word wrap off, A5", false, QPageSize::A5, 0},
                       Case{"word wrap on, A5, 24 points", true, QPageSize::A5, 24}}) {
    SCOPED_TRACE(c.name);
    TEditForm* editor = NewEditor();
    ASSERT_TRUE(editor->OpenFile(Path(QStringLiteral("CURRENT.OUT"))));
    if (c.fontPoints != 0) {
      // QFontInfo gives the family actually in use, so the large font keeps that family and only
      // changes its size.
      QFont large(QFontInfo(editor->Editor->font()).family());
      large.setPointSize(c.fontPoints);
      editor->EditSelectallItemClick();
      boxes_.AnswerFont(large);
      editor->CharacterFontItemClick();
    }
    if (c.wordWrap) editor->CharacterWordwrapItemClick();
    QScrollBar* scroll = editor->Editor->verticalScrollBar();
    QScrollBar* across = editor->Editor->horizontalScrollBar();
    // The scroll positions are moved to the middle and recorded together with the modified flag,
    // the undo count and the text. The checks after printing show that it changed none of them.
    scroll->setValue(scroll->maximum() / 2);
    across->setValue(across->maximum() / 2);
    const bool modified = Modified(editor);
    const int undoSteps = editor->Editor->document()->availableUndoSteps();
    const int scrolled = scroll->value();
    const int scrolledAcross = across->value();
    const QString shown = Text(editor);

    const std::string pdf = file("report.pdf");
    boxes_.AnswerPrint([&](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      printer.setPageSize(QPageSize(c.page));
    });
    editor->FilePrintItemClick();
    QString why;
    const std::optional<QString> printed = PdfText(pdf, {QStringLiteral("-raw")}, &why);
    ASSERT_TRUE(printed) << why.toStdString();

    int pages = 0;
    const QString text = WithoutPageNumbers(*printed, &pages);
    // Printed words are compared in sequence, so a far-right value still counts when a wrap moved
    // it to the next paper line.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& line : farRight) EXPECT_TRUE(HasWordsOf(words, line)) << line.toStdString();
    // Wrapping moves blanks and line breaks, never a character.
    EXPECT_EQ(WithoutBlanks(text), WithoutBlanks(report)) << "every character, in order";
    // A long line takes more than one line on paper (pdftotext leaves out
    // the empty ones).
    EXPECT_GT(text.count(QLatin1Char('\n')) + 1, nonEmptyLines);

    EXPECT_EQ(editor->Editor->lineWrapMode(), c.wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    EXPECT_EQ(editor->CharacterWordwrapItem->isChecked(), c.wordWrap);
    EXPECT_EQ(Modified(editor), modified);
    EXPECT_EQ(editor->Editor->document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(scroll->value(), scrolled);
    EXPECT_EQ(across->value(), scrolledAcross);
    EXPECT_EQ(Text(editor), shown);
    fs::remove(pdf);
    // Clearing the modified flag lets close() go through without a question.
    editor->Editor->document()->setModified(false);
    editor->close();
    ProcessEvents();
  }
}

// The paper shows the editor's font and the lines' alignment: a word's
// width is its characters' advances in the editor's size (the monospaced
// family advances 1229/2048 of the size), a right-aligned line ends at the
// right edge of the text, 2 cm inside the printer's paint area.
TEST_F(EditorTest, APrintKeepsTheEditorsFontAndAlignment) {
  TEditForm* editor = Opened("A.DAT", "left\r\nright\r\n");
  // Position 6 lies inside "right", which starts at 5, so right alignment applies to that line
  // only.
  Select(editor, 6, 6);
  Trigger(editor, QStringLiteral("CharacterRightItem"));
  const std::string pdf = file("aligned.pdf");
  QPrinter* used = nullptr;
  boxes_.AnswerPrint([&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    used = &printer;
  });
  editor->FilePrintItemClick();
  ASSERT_NE(used, nullptr);
  QString why;
  const std::optional<QString> boxes = PdfText(pdf, {QStringLiteral("-bbox")}, &why);
  ASSERT_TRUE(boxes) << why.toStdString();
  std::map<QString, QRectF> words;
  // Each word box of the -bbox output is keyed by its text, with corners taken from xMin, yMin,
  // xMax and yMax.
  const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  for (auto it = word.globalMatch(*boxes); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    words[m.captured(5)] = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
  }
  ASSERT_EQ(words.count(QStringLiteral("left")), 1u) << boxes->toStdString();
  ASSERT_EQ(words.count(QStringLiteral("right")), 1u) << boxes->toStdString();
  const double points = editor->Editor->font().pointSizeF();
  ASSERT_EQ(points, 10.0) << "an opened file's size";
  // At 10 points the advance is 10 × 1229 / 2048 ≈ 6.0 points, so "left" should be about 24.0 and
  // "right" about 30.0 points wide.
  const double advance = points * 1229.0 / 2048.0;
  EXPECT_NEAR(words[QStringLiteral("left")].width(), 4 * advance, 0.5);
  EXPECT_NEAR(words[QStringLiteral("right")].width(), 5 * advance, 0.5);
  const QRectF paint = used->pageLayout().paintRectPoints();
  // 2 cm in points: 72 × 2 / 2.54 ≈ 56.7. The left word starts that far inside the paint area, and
  // the right-aligned word ends that far from its right edge.
  const double margin = 72.0 * 2 / 2.54;
  EXPECT_NEAR(words[QStringLiteral("left")].left(), paint.left() + margin, 1.5);
  EXPECT_NEAR(words[QStringLiteral("right")].right(), paint.right() - margin, 1.5);
}

// Prints the editor's text to `pdf` as a user does, on the paper that
// `setUp` chooses; the printer used.
QPrinter* PrintToPdf(RecordingBoxes& boxes, TEditForm* editor, const std::string& pdf,
                     const std::function<void(QPrinter&)>& setUp) {
  // Queues a print answer that sends output to the PDF file, lets `setUp` choose the paper, and
  // keeps the printer's address. The result is null when no print dialog was answered.
  QPrinter* used = nullptr;
  boxes.AnswerPrint([&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    setUp(printer);
    used = &printer;
  });
  editor->FilePrintItemClick();
  return used;
}

// The type's advance on the paper, in points: Liberation Mono, which stands
// for "Courier New", advances 1229/2048 of its size, and the printer (1200
// dots an inch) sets a type in whole dots.
double Pitch(double points) {
  // The size is first rounded to whole printer dots. At 10 points, 10 × 1200 / 72 = 166.67 dots
  // becomes 167, giving 167 × 1229 / 2048 × 72 / 1200 ≈ 6.013 points a character instead of 6.001.
  const double dots = 1200;
  return std::round(points * dots / 72) * 1229.0 / 2048 * 72 / dots;
}

// The characters a printed line holds: the paint area's width less the 2 cm
// margins, in whole advances of the type.
int CountOnPage(const QPrinter& printer, double points) {
  // Pitch assumes 1200 dots an inch; this check flags a printer with any other resolution.
  EXPECT_EQ(printer.resolution(), 1200);
  // The cast keeps whole characters only. For a paint width of 523 points, 523 − 113.4 = 409.6,
  // and 409.6 / 6.013 ≈ 68.1, so 68 characters fit.
  return static_cast<int>((printer.pageLayout().paintRectPoints().width() - 2 * 72 * 2 / 2.54) / Pitch(points));
}

// The printed lines, each character in its column as pdftotext sets them
// at the type's pitch: without the page numbers and the blanks of the left
// margin, and without trailing blanks.
QStringList PrintedColumns(const std::string& pdf, double pitch, QString* why) {
  // Asks the tool for layout text at a fixed pitch, so each printed character falls in one column.
  // Each page is then cut to the lines between its blank edges, without its number line, and the
  // common left indent and the trailing blanks are removed.
  const std::optional<QString> text = PdfText(
      pdf, {QStringLiteral("-layout"), QStringLiteral("-fixed"), QString::number(pitch, 'f', 6)}, why);
  if (!text) return {};
  QStringList lines;
  QStringList sheets = text->split(QLatin1Char('\f'));
  while (!sheets.isEmpty() && sheets.back().trimmed().isEmpty()) sheets.pop_back();
  for (const QString& sheet : sheets) {
    QStringList page = sheet.split(QLatin1Char('\n'));
    while (!page.isEmpty() && page.back().trimmed().isEmpty()) page.pop_back();
    if (!page.isEmpty()) page.pop_back();  // the page number
    while (!page.isEmpty() && page.back().trimmed().isEmpty()) page.pop_back();
    while (!page.isEmpty() && page.front().trimmed().isEmpty()) page.pop_front();
    lines += page;
  }
  // The margin starts at the largest value, so any non-blank line lowers it. With no non-blank
  // lines it stays there, and taking the minimum with each line's size keeps mid in range.
  qsizetype margin = std::numeric_limits<qsizetype>::max();
  for (const QString& line : lines) {
    // Leading blanks are counted as the length lost when "^ +" is removed from a copy of the line.
    const qsizetype blanks = line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^ +"))).size();
    if (!line.trimmed().isEmpty()) margin = std::min(margin, blanks);
  }
  for (QString& line : lines) {
    line = line.mid(std::min(margin, line.size()));
    line.remove(QRegularExpression(QStringLiteral(" +$")));
  }
  return lines;
}

// A pattern match in the printed lines.
struct Placed {
  QString Text;
  // Counted from the first searched line, so matches from different blocks can be compared by
  // their relative line.
  int Line;  // in its block of printed lines
  // Column span of the match, end excluded.
  qsizetype Start, End;
};

// Where `pattern` stands in the printed lines from `first` up to `end`.
std::vector<Placed> Find(const QRegularExpression& pattern, const QStringList& lines, qsizetype first, qsizetype end) {
  // Collects every match in the lines [first, end), line by line and left to right within a line.
  std::vector<Placed> found;
  for (qsizetype i = first; i < end; ++i) {
    for (auto it = pattern.globalMatch(lines[i]); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      found.push_back({m.captured(), static_cast<int>(i - first), m.capturedStart(), m.capturedEnd()});
    }
  }
  return found;
}

// First line at or after `from` that matches. When none does it returns lines.size(), which
// callers use as an end marker in loops and in std::min.
qsizetype IndexOf(const QStringList& lines, const QRegularExpression& pattern, qsizetype from) {
  for (qsizetype i = from; i < lines.size(); ++i) {
    if (pattern.match(lines[i]).hasMatch()) return i;
  }
  return lines.size();
}

// A numbered row such as "  3. ": optional blanks, the number, a point and a blank at the start of
// the line.
QRegularExpression RowStart(int row) { return QRegularExpression(QStringLiteral("^ *%1\\. ").arg(row)); }

// A report printed on any paper: every TABLE 2 value of a row stands in the
// printed line and the columns of its heading, the continued lines too, and
// is printed whole; the parameter rows' values stand under one another; no
// line is wider than the page; nothing is lost.
TEST_F(EditorTest, APrintedReportKeepsItsValuesUnderTheirHeadings) {
  // The unprinted report gives the expected labels and values of each TABLE 2. The printed lines
  // must place each value on its heading's relative line, overlapping the label's columns.
  const QString report = TwosysReport(dir_);
  ASSERT_FALSE(report.isEmpty());
  const QStringList reportLines = report.split(QLatin1Char('\n'));

  const QRegularExpression label(QStringLiteral("(?:C|Ct|Cbt)\\( ?\\d+\\)|Total volume,ml"));
  const QRegularExpression concentration(QStringLiteral("-?\\d\\.\\d{4}E[+-]\\d{4}"));
  const QRegularExpression parameter(QStringLiteral("-?\\d+\\.\\d{3}"));
  const QRegularExpression table2(QStringLiteral("^TABLE 2:"));
  const QRegularExpression parameters(QStringLiteral("^Equilibrium  Stoichiometric Matrix"));
  const QRegularExpression rule(QStringLiteral("^={20}"));
  // The report as written: each TABLE 2's labels and rows of values, in order.
  struct Table {
    QStringList Labels;
    std::vector<QStringList> Rows;
  };
  std::vector<Table> tables;
  // In each TABLE 2 of the report, the labels are on the second line after the title, and rows of
  // values run from the third line to the next blank line. Each row must hold one value per label.
  for (qsizetype t = IndexOf(reportLines, table2, 0); t < reportLines.size(); t = IndexOf(reportLines, table2, t + 1)) {
    Table table;
    for (const Placed& p : Find(label, reportLines, t + 2, t + 3)) table.Labels << p.Text;
    for (qsizetype r = t + 3; !reportLines[r].trimmed().isEmpty(); ++r) {
      QStringList values;
      for (const Placed& p : Find(concentration, reportLines, r, r + 1)) values << p.Text;
      ASSERT_EQ(values.size(), table.Labels.size()) << reportLines[r].toStdString();
      table.Rows.push_back(values);
    }
    tables.push_back(table);
  }
  ASSERT_EQ(tables.size(), 3u) << "system 1 and the two data sets of system 2";
  // The first table's label line must exceed 120 characters, so the layout has to be cut across
  // paper lines.
  ASSERT_GT(reportLines[IndexOf(reportLines, table2, 0) + 2].size(), 120) << "TABLE 2 is wider than a page";

  struct Paper {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
  };
  for (const Paper& paper : {Paper{"A4", QPageSize::A4, QPageLayout::Portrait},
                             Paper{"A4 landscape", QPageSize::A4, QPageLayout::Landscape},
                             Paper{"A5", QPageSize::A5, QPageLayout::Portrait},
                             Paper{"Letter", QPageSize::Letter, QPageLayout::Portrait}}) {
    SCOPED_TRACE(paper.name);
    TEditForm* editor = NewEditor();
    ASSERT_TRUE(editor->OpenFile(Path(QStringLiteral("CURRENT.OUT"))));
    const std::string pdf = file("report.pdf");
    const QPrinter* used = PrintToPdf(boxes_, editor, pdf, [&](QPrinter& printer) {
      printer.setPageSize(QPageSize(paper.size));
      printer.setPageOrientation(paper.orientation);
    });
    ASSERT_NE(used, nullptr);
    // The count uses 10 points, the size an opened file gets.
    const int count = CountOnPage(*used, 10);
    QString why;
    const QStringList lines = PrintedColumns(pdf, Pitch(10), &why);
    ASSERT_FALSE(lines.isEmpty()) << why.toStdString();

    for (const QString& line : lines) EXPECT_LE(line.size(), count) << line.toStdString();
    EXPECT_EQ(WithoutBlanks(lines.join(QLatin1Char('\n'))), WithoutBlanks(report)) << "every character, in order";

    qsizetype t = 0;
    for (const Table& table : tables) {
      // Tables are found in order in the printed lines, each search starting after the previous
      // table's title.
      t = IndexOf(lines, table2, t + 1);
      // The heading block starts at the line holding "C( 1)" and ends before row 1, and its labels
      // are found with their relative lines.
      const qsizetype heading = IndexOf(lines, QRegularExpression(QStringLiteral("C\\( 1\\)")), t);
      qsizetype row = IndexOf(lines, RowStart(1), heading);
      const std::vector<Placed> labels = Find(label, lines, heading, row);
      ASSERT_EQ(labels.size(), static_cast<std::size_t>(table.Labels.size()));
      for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        const qsizetype next = IndexOf(lines, RowStart(static_cast<int>(r) + 2), row);
        // A row's printed lines run to the next numbered row or to the first empty line, whichever
        // comes first.
        const qsizetype end = std::min(next, IndexOf(lines, QRegularExpression(QStringLiteral("^$")), row));
        const std::vector<Placed> values = Find(concentration, lines, row, end);
        ASSERT_EQ(values.size(), labels.size()) << "every value whole";
        for (std::size_t j = 0; j < values.size(); ++j) {
          SCOPED_TRACE(table.Labels[j].toStdString());
          EXPECT_EQ(labels[j].Text, table.Labels[j]);
          EXPECT_EQ(values[j].Text, table.Rows[r][j]);
          // The value and its label must sit on the same relative line of their blocks, and their
          // column spans must overlap.
          EXPECT_EQ(values[j].Line, labels[j].Line) << "in the printed line of its heading";
          EXPECT_LT(values[j].Start, labels[j].End) << "under its heading";
          EXPECT_GT(values[j].End, labels[j].Start) << "under its heading";
        }
        row = next;
      }
    }

    // The parameter rows: lgBETA and the additive values under one another,
    // right-aligned as in the report.
    for (qsizetype p = IndexOf(lines, parameters, 0); p < lines.size(); p = IndexOf(lines, parameters, p + 1)) {
      const qsizetype last = IndexOf(lines, rule, p);
      std::vector<std::vector<Placed>> rows;
      for (qsizetype row = IndexOf(lines, RowStart(1), p); row < last;) {
        const qsizetype next = std::min(IndexOf(lines, RowStart(static_cast<int>(rows.size()) + 2), row), last);
        rows.push_back(Find(parameter, lines, row, next));
        row = next;
      }
      ASSERT_GE(rows.size(), 3u);
      for (const std::vector<Placed>& values : rows) {
        ASSERT_EQ(values.size(), rows[0].size());
        for (std::size_t j = 0; j < values.size(); ++j) {
          EXPECT_EQ(values[j].Line, rows[0][j].Line) << values[j].Text.toStdString();
          EXPECT_EQ(values[j].End, rows[0][j].End) << values[j].Text.toStdString();
        }
      }
    }
    fs::remove(pdf);
    editor->close();
    ProcessEvents();
  }
}

// The paper and the orientation chosen in the print dialog, and the type's
// size, set how many characters a printed line holds: a run without blanks
// is cut into lines of exactly that many.
TEST_F(EditorTest, ThePaperTheOrientationAndTheSizeSetTheCount) {
  QString run;
  // A 400-digit run without blanks can only be cut by character count, so the expected lines are
  // slices of `count` characters followed by "end".
  for (int i = 0; i < 40; ++i) run += QStringLiteral("0123456789");
  struct Case {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    int points;
  };
  for (const Case& c : {Case{"A4", QPageSize::A4, QPageLayout::Portrait, 10},
                        Case{"A4 landscape", QPageSize::A4, QPageLayout::Landscape, 10},
                        Case{"A3 landscape", QPageSize::A3, QPageLayout::Landscape, 10},
                        Case{"A5", QPageSize::A5, QPageLayout::Portrait, 10},
                        Case{"Letter", QPageSize::Letter, QPageLayout::Portrait, 10},
                        Case{"A4, 24 points", QPageSize::A4, QPageLayout::Portrait, 24}}) {
    SCOPED_TRACE(c.name);
    TEditForm* editor = Opened("RUN.OUT", (run + QStringLiteral("\r\nend\r\n")).toStdString());
    if (c.points != 10) {
      // As in the earlier print test, the size changes and the resolved family stays.
      QFont large(QFontInfo(editor->Editor->font()).family());
      large.setPointSize(c.points);
      editor->EditSelectallItemClick();
      boxes_.AnswerFont(large);
      editor->CharacterFontItemClick();
    }
    const std::string pdf = file("run.pdf");
    const QPrinter* used = PrintToPdf(boxes_, editor, pdf, [&](QPrinter& printer) {
      printer.setPageSize(QPageSize(c.size));
      printer.setPageOrientation(c.orientation);
    });
    ASSERT_NE(used, nullptr);
    // A larger type gives a wider pitch and so fewer characters a line.
    const int count = CountOnPage(*used, c.points);
    QString why;
    const QStringList lines = PrintedColumns(pdf, Pitch(c.points), &why);
    ASSERT_FALSE(lines.isEmpty()) << why.toStdString();
    QStringList expected;
    for (qsizetype at = 0; at < run.size(); at += count) expected << run.mid(at, count);
    expected << QStringLiteral("end");
    EXPECT_EQ(lines, expected) << count;
    editor->Editor->document()->setModified(false);
    editor->close();
    ProcessEvents();
  }
}

// A text after a tab is printed in the column nearest to where the editor
// shows it, at least one blank after the text before the tab.
TEST_F(EditorTest, APrintPutsTheTextAfterATabWhereTheEditorShowsIt) {
  const QStringList text = {"a\tb", "\t\tc", "xx\tyy\tzz", "abcdefghij\td", "0123456789"};
  TEditForm* editor = Opened("TABS.DAT", text.join(QStringLiteral("\r\n")).toStdString() + "\r\n");
  QTextEdit* shown = editor->Editor;
  // The fifth line has ten characters and no tab, so the x positions of its characters give the
  // screen width of one character, averaged over ten.
  const QTextBlock ruler = shown->document()->findBlockByNumber(4);
  auto x = [&](const QTextBlock& block, int at) {
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + at);
    return shown->cursorRect(cursor).left();
  };
  const double advance = (x(ruler, 10) - x(ruler, 0)) / 10.0;
  ASSERT_GT(advance, 0);

  QStringList expected;
  // For the first four lines, each character is put in the printed column nearest to its screen x.
  // A character right after a tab goes at least one blank past the text before it, except at the
  // start of a line.
  for (int i = 0; i < 4; ++i) {
    const QTextBlock block = shown->document()->findBlockByNumber(i);
    const QString line = block.text();
    QString printed;
    for (int at = 0; at < line.size(); ++at) {
      if (line[at] == QLatin1Char('\t')) continue;
      const int column = static_cast<int>(std::lround((x(block, at) - x(block, 0)) / advance));
      const bool afterTab = at > 0 && line[at - 1] == QLatin1Char('\t');
      const qsizetype from = printed.size() + (afterTab && !printed.isEmpty() ? 1 : 0);
      // leftJustified only pads and never cuts here, because max keeps the target at least the
      // current length plus any required blank.
      printed = printed.leftJustified(std::max<qsizetype>(column, from), QLatin1Char(' ')) + line[at];
    }
    expected << printed;
  }
  expected << text.back();
  EXPECT_EQ(expected[0].indexOf(QLatin1Char('b')), 10) << "80 pixels are 10 columns of the editor's type";

  const std::string pdf = file("tabs.pdf");
  PrintToPdf(boxes_, editor, pdf, [](QPrinter& printer) { printer.setPageSize(QPageSize(QPageSize::A4)); });
  QString why;
  const QStringList lines = PrintedColumns(pdf, Pitch(10), &why);
  EXPECT_EQ(lines, expected) << why.toStdString();
}

// The print type: the editor's font where it is fixed-pitch; a proportional
// font chosen in the Character menu gives way to the editor's fixed-pitch
// family at its size; a size in pixels is printed as large as the screen
// shows it. A word is as wide as its characters' advances in that type.
TEST_F(EditorTest, APrintIsInTheEditorsFixedPitchTypeAtTheSizeShown) {
  // The screen's logical dots per inch turn the new window's 15 pixels into points; at 96 dpi that
  // is 15 × 72 / 96 = 11.25.
  const double screenDpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  struct Case {
    const char* what;
    QString family;  // empty: a new window's own font
    int points;
    double printedPoints, advance;  // of the family printed, in ems
  };
  for (const Case& c : {Case{"the editor's font", "Courier New", 10, 10, 1229.0 / 2048},
                        Case{"another fixed-pitch font", "DejaVu Sans Mono", 12, 12, 1233.0 / 2048},
                        Case{"a proportional font", "DejaVu Sans", 12, 12, 1229.0 / 2048},
                        Case{"a new window's font of 15 pixels", "", 0, 15 * 72 / screenDpi, 1229.0 / 2048}}) {
    SCOPED_TRACE(c.what);
    TEditForm* editor = NewEditor();
    Type(editor, QStringLiteral("abc defgh\nij"));
    if (!c.family.isEmpty()) {
      QFont font(c.family);
      font.setPointSize(c.points);
      editor->EditSelectallItemClick();
      boxes_.AnswerFont(font);
      editor->CharacterFontItemClick();
    }
    const std::string pdf = file("type.pdf");
    PrintToPdf(boxes_, editor, pdf, [](QPrinter& printer) { printer.setPageSize(QPageSize(QPageSize::A4)); });
    QString why;
    const std::optional<QString> boxes = PdfText(pdf, {QStringLiteral("-bbox")}, &why);
    ASSERT_TRUE(boxes) << why.toStdString();
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">defgh</word>"));
    const QRegularExpressionMatch m = word.match(*boxes);
    ASSERT_TRUE(m.hasMatch()) << boxes->toStdString();
    // "defgh" has five characters, so its width must be about 5 × size × advance; for the second
    // case, 5 × 12 × 1233 / 2048 ≈ 36.1 points.
    EXPECT_NEAR(m.captured(2).toDouble() - m.captured(1).toDouble(), 5 * c.printedPoints * c.advance, 0.6);
    fs::remove(pdf);
    editor->Editor->document()->setModified(false);
    editor->close();
    ProcessEvents();
  }
}

// The pages chosen in the print dialog are printed, with their own numbers.
TEST_F(EditorTest, APrintOfAPageRangeHoldsThosePagesWithTheirNumbers) {
  std::string text;
  // Two hundred lines fill more than three A4 pages. Printing pages 2 and 3 must give exactly the
  // second and third pages of the full print, first lines and numbers included.
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  TEditForm* editor = Opened("LONG.OUT", text);
  const std::string pdf = file("pages.pdf");
  auto firstLines = [&](const std::function<void(QPrinter&)>& range) {
    PrintToPdf(boxes_, editor, pdf, [&](QPrinter& printer) {
      printer.setPageSize(QPageSize(QPageSize::A4));
      range(printer);
    });
    QString why;
    const std::optional<QString> printed = PdfText(pdf, {QStringLiteral("-raw")}, &why);
    EXPECT_TRUE(printed) << why.toStdString();
    QStringList pages = printed.value_or(QString()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.pop_back();
    QStringList firstAndNumber;
    for (const QString& page : pages) {
      const QStringList lines = page.trimmed().split(QLatin1Char('\n'));
      // For each page, its first line and its last line, the page number, joined by " | ".
      firstAndNumber << lines.front() + QStringLiteral(" | ") + lines.back();
    }
    return firstAndNumber;
  };
  const QStringList all = firstLines([](QPrinter& printer) { printer.setPrintRange(QPrinter::AllPages); });
  ASSERT_GE(all.size(), 4) << all.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(all[0], QStringLiteral("line 1 | 1"));
  const QStringList some = firstLines([](QPrinter& printer) {
    printer.setPrintRange(QPrinter::PageRange);
    QPageRanges ranges;
    ranges.addRange(2, 3);
    printer.setPageRanges(ranges);
  });
  // mid(1, 2) takes the second and third pages of the full print.
  EXPECT_EQ(some, all.mid(1, 2));
}

// The Edit menu.

TEST_F(EditorTest, EditMenuEnablingFollowsTheSelectionAndTheClipboard) {
  // For each combination of selection and clipboard text, aboutToShow of the Edit menu or of the
  // popup sets Paste by the clipboard and Cut, Copy and Delete by the selection. Undo, switched
  // off by the test, must stay off.
  struct Case {
    bool selection;
    bool clipboardText;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  TEditForm* editor = Opened("RUN.DAT", "abc def\r\n");
  editor->EditUndoItem->setEnabled(false);  // the other items are left as they are
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selection) + " " + std::to_string(c.clipboardText));
    Select(editor, 0, c.selection ? 3 : 0);
    if (c.clipboardText) {
      QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    } else {
      // An empty QMimeData removes the clipboard's text; the clipboard takes ownership of the
      // object.
      QGuiApplication::clipboard()->setMimeData(new QMimeData);
    }
    for (QMenu* menu : {editor->EditItem, editor->PopupMenu1}) {
      // Every item except Undo is switched on first, so the checks see what aboutToShow turned
      // off.
      for (QAction* a : menu->actions()) a->setEnabled(a != editor->EditUndoItem);
      emit menu->aboutToShow();
      EXPECT_EQ(editor->EditPasteItem->isEnabled(), c.clipboardText);
      EXPECT_EQ(editor->PopupPasteItem->isEnabled(), c.clipboardText);
      for (QAction* a : {editor->EditCutItem, editor->EditCopyItem, editor->EditDeleteItem, editor->PopupCutItem,
                         editor->PopupCopyItem}) {
        EXPECT_EQ(a->isEnabled(), c.selection) << a->objectName().toStdString();
      }
      EXPECT_FALSE(editor->EditUndoItem->isEnabled());
      EXPECT_TRUE(editor->EditSelectallItem->isEnabled());
      EXPECT_TRUE(editor->EditFindItem->isEnabled());
      EXPECT_TRUE(editor->PopupFindItem->isEnabled());
    }
  }
  // A selection made after the menu closed enables Delete for its shortcut.
  Select(editor, 0, 0);
  emit editor->EditItem->aboutToShow();
  EXPECT_FALSE(editor->EditDeleteItem->isEnabled());
  Select(editor, 0, 2);
  EXPECT_TRUE(editor->EditDeleteItem->isEnabled());
  editor->EditDeleteItem->activate(QAction::Trigger);
  EXPECT_EQ(Text(editor), QStringLiteral("c def\n"));
}

TEST_F(EditorTest, EditCommandsActOnTheSelection) {
  // Copy leaves the document unmodified, Delete removes the selection without touching the
  // clipboard, and Paste at 3 inserts "abc ". Cut puts "d" on the clipboard, Undo restores it, and
  // Select all spans all 8 positions, up to the empty block after the break.
  TEditForm* editor = Opened("RUN.DAT", "abc def\r\n");
  Select(editor, 0, 4);
  Trigger(editor, QStringLiteral("EditCopyItem"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc "));
  EXPECT_FALSE(Modified(editor));
  Trigger(editor, QStringLiteral("EditDeleteItem"));
  EXPECT_EQ(Text(editor), QStringLiteral("def\n"));
  Select(editor, 3, 3);
  Trigger(editor, QStringLiteral("EditPasteItem"));
  EXPECT_EQ(Text(editor), QStringLiteral("defabc \n"));
  Select(editor, 0, 1);
  Trigger(editor, QStringLiteral("PopupCutItem"));
  EXPECT_EQ(Text(editor), QStringLiteral("efabc \n"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("d"));
  Trigger(editor, QStringLiteral("EditUndoItem"));
  EXPECT_EQ(Text(editor), QStringLiteral("defabc \n"));
  Trigger(editor, QStringLiteral("EditSelectallItem"));
  EXPECT_EQ(Selection(editor), std::make_pair(0, 8));
  Select(editor, 2, 2);
  Trigger(editor, QStringLiteral("EditDeleteItem"));
  EXPECT_EQ(Text(editor), QStringLiteral("defabc \n")) << "no selection, nothing deleted";
}

// Find.

TEST_F(EditorTest, FindGoesForwardFromTheSelectionAndStopsAtTheEnd) {
  //                                   0         1         2
  //                                   0123456789012345678901
  TEditForm* editor = Opened("F.DAT", "abc Abc abcd\r\nxabc abc\r\n");
  // One step per Find Next click, with the options to set and the selection expected after it.
  struct Step {
    bool wholeWord, matchCase;
    std::pair<int, int> selection;
  };
  // Without options "abc" is found at 0, at 4 ("Abc"), at 8 (inside "abcd"), at 14 (inside "xabc")
  // and at 18. The last match stays selected when nothing follows. Match case skips "Abc", and
  // whole word skips "abcd" and "xabc".
  const std::pair<const char*, std::vector<Step>> searches[] = {
      {"no options", {{false, false, {0, 3}}, {false, false, {4, 7}}, {false, false, {8, 11}},
                      {false, false, {14, 17}}, {false, false, {18, 21}}, {false, false, {18, 21}}}},
      {"match case", {{false, true, {0, 3}}, {false, true, {8, 11}}, {false, true, {14, 17}}}},
      {"whole word", {{true, false, {0, 3}}, {true, false, {4, 7}}, {true, false, {18, 21}}, {true, false, {18, 21}}}},
  };
  editor->FindDialog->FindEdit->setText(QStringLiteral("abc"));
  editor->FindDialog->UpButton->setChecked(true);  // the direction is not used
  for (const auto& [what, steps] : searches) {
    SCOPED_TRACE(what);
    Select(editor, 0, 0);
    for (const Step& s : steps) {
      editor->FindDialog->WholeWordBox->setChecked(s.wholeWord);
      editor->FindDialog->MatchCaseBox->setChecked(s.matchCase);
      editor->FindDialog->FindNextButton->click();
      EXPECT_EQ(Selection(editor), s.selection);
    }
  }
  // From the end of a selection: "abcd" starts inside it.
  editor->FindDialog->WholeWordBox->setChecked(false);
  editor->FindDialog->MatchCaseBox->setChecked(false);
  // Positions 5 to 10 reach into "abcd" at 8. The search starts at the selection's end, 10, so the
  // next match is at 14.
  Select(editor, 5, 10);
  editor->FindDialogInEditor();
  EXPECT_EQ(Selection(editor), std::make_pair(14, 17));
  EXPECT_TRUE(boxes_.Asked.empty()) << "no message at the end";
}

TEST_F(EditorTest, FindShowsTheModelessDialog) {
  // Find shows a modeless dialog with Down ticked. Find Next is only enabled once there is text,
  // and Cancel hides the dialog, which is not one of the recorded boxes.
  TEditForm* editor = NewEditor();
  Trigger(editor, QStringLiteral("EditFindItem"));
  EXPECT_TRUE(editor->FindDialog->isVisible());
  EXPECT_FALSE(editor->FindDialog->isModal());
  EXPECT_EQ(editor->FindDialog->windowTitle(), QStringLiteral("Find"));
  EXPECT_TRUE(editor->FindDialog->DownButton->isChecked());
  EXPECT_FALSE(editor->FindDialog->FindNextButton->isEnabled()) << "nothing to find yet";
  editor->FindDialog->FindEdit->setText(QStringLiteral("x"));
  EXPECT_TRUE(editor->FindDialog->FindNextButton->isEnabled());
  editor->FindDialog->CancelButton->click();
  EXPECT_FALSE(editor->FindDialog->isVisible());
  EXPECT_TRUE(boxes_.Asked.empty()) << "not a box of the box interface";
}

// The caret and the modified mark.

TEST_F(EditorTest, TheCaretPanelGivesLineAndColumn) {
  std::string text = "first\r\n\r\n  third line\r\n";
  for (int i = 4; i <= 1200; ++i) text += "x\r\n";
  TEditForm* editor = Opened("C.DAT", text);
  const std::pair<int, const char*> cases[] = {
      {0, "Line:   1   Col:   1"},  {5, "Line:   1   Col:   6"},  {6, "Line:   2   Col:   1"},
      {7, "Line:   3   Col:   1"},  {19, "Line:   3   Col:  13"}, {20, "Line:   4   Col:   1"},
      {20 + 2 * 1196, "Line: 1200   Col:   1"},
  };
  for (const auto& [position, panel] : cases) {
    Select(editor, position, position);
    EXPECT_EQ(Panel(0), QString::fromLatin1(panel)) << position;
  }
  // A selection shows where the caret is, at its moving end.
  Select(editor, 0, 9);
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   3   Col:   3"));
  QTextCursor cursor = editor->Editor->textCursor();
  cursor.movePosition(QTextCursor::Start);
  editor->Editor->setTextCursor(cursor);
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   1   Col:   1"));
}

TEST_F(EditorTest, WithWordWrapTheCaretPanelCountsTheLinesOnTheScreen) {
  TEditForm* editor = Opened("W.DAT", "aaaa bbbb cccc dddd\r\nxy\r\n");
  Trigger(editor, QStringLiteral("CharacterWordwrapItem"));
  // Ten columns a line: "aaaa bbbb " and "cccc dddd".
  editor->Editor->setLineWrapMode(QTextEdit::FixedColumnWidth);
  editor->Editor->setLineWrapColumnOrWidth(10);
  const std::pair<int, const char*> cases[] = {
      {0, "Line:   1   Col:   1"}, {9, "Line:   1   Col:  10"}, {10, "Line:   2   Col:   1"},
      {13, "Line:   2   Col:   4"}, {20, "Line:   3   Col:   1"}, {21, "Line:   3   Col:   2"},
  };
  for (const auto& [position, panel] : cases) {
    Select(editor, position, position);
    EXPECT_EQ(Panel(0), QString::fromLatin1(panel)) << position;
  }
}

TEST_F(EditorTest, TheModifiedMarkFollowsTheText) {
  // The mark follows the document's modified flag: an undo back to the loaded text clears it, a
  // save clears it, and a cancelled Save As keeps it.
  TEditForm* editor = Opened("M.DAT", "1\r\n");
  EXPECT_EQ(Panel(1), QString());
  Type(editor, QStringLiteral("2"));
  EXPECT_EQ(Panel(1), QStringLiteral("Modified"));
  editor->EditUndoItemClick();
  EXPECT_EQ(Panel(1), QString()) << "back as it was loaded";
  Type(editor, QStringLiteral("3"));
  EXPECT_TRUE(editor->FileSaveItemClick());
  EXPECT_EQ(Panel(1), QString());
  Type(editor, QStringLiteral("4"));
  boxes_.AnswerCancel(BoxKind::SaveFile);
  EXPECT_FALSE(editor->FileSaveasItemClick());
  EXPECT_EQ(Panel(1), QStringLiteral("Modified"));
}

TEST_F(EditorTest, ThePanelsShowTheWindowThatBecomesActive) {
  TMainForm& f = Form();
  TEditForm* first = Opened("A.DAT", "one\r\ntwo\r\n");
  Select(first, 5, 5);
  Type(first, QStringLiteral("x"));
  Opened("B.DAT", "b\r\n");
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   1   Col:   1"));
  EXPECT_EQ(Panel(1), QString());
  // Activating the first window redraws both panels from that window's caret and modified flag.
  f.MdiArea->setActiveSubWindow(f.MdiArea->subWindowList().front());
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   2   Col:   3"));
  EXPECT_EQ(Panel(1), QStringLiteral("Modified"));
  f.FileNewItemClick();
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   1   Col:   1"));
  EXPECT_EQ(Panel(1), QString()) << "the new window is not modified";
}

TEST_F(EditorTest, LineColumnAndModifiedLeaveTheStatusBarWithTheLastEditor) {
  TEditForm* first = Opened("A.DAT", "one\r\ntwo\r\n");
  Select(first, 5, 5);
  Type(first, QStringLiteral("x"));
  TEditForm* second = Opened("B.DAT", "b\r\n");
  // A plot window stays open throughout: only editors count.
  auto* other = new QWidget;
  other->setObjectName(QStringLiteral("OtherChild"));
  // A non-editor child stays open to show that only editors decide whether the panels keep their
  // text.
  Form().AddMdiChild(other);
  second->FileCloseItemClick();
  ProcessEvents();
  EXPECT_FALSE(Panel(0).isEmpty()) << "an editor is still open";
  // No answers the save question for the modified first window.
  boxes_.Answer(BoxResult::No);
  first->FileCloseItemClick();
  ProcessEvents();
  EXPECT_EQ(Form().MDIChildCount(), 1);
  EXPECT_EQ(Panel(0), QString());
  EXPECT_EQ(Panel(1), QString());
  // The next editor writes them again.
  NewEditor();
  EXPECT_EQ(Panel(0), QStringLiteral("Line:   1   Col:   1"));
}

// The Character menu.

TEST_F(EditorTest, AlignmentTicksOneItemAndAlignsTheSelectedLines) {
  TEditForm* editor = Opened("A.DAT", "one\r\ntwo\r\nthree\r\n");
  // Alignment applies to each block the selection touches: positions 1 to 5 cover "one" and "two",
  // which starts at 4, but not "three".
  Select(editor, 1, 5);  // lines 1 and 2
  Trigger(editor, QStringLiteral("CharacterRightItem"));
  EXPECT_FALSE(editor->CharacterLeftItem->isChecked());
  EXPECT_TRUE(editor->CharacterRightItem->isChecked());
  EXPECT_FALSE(editor->CharacterCenterItem->isChecked());
  QTextDocument* doc = editor->Editor->document();
  EXPECT_TRUE(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignRight);
  EXPECT_TRUE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignRight);
  EXPECT_FALSE(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignRight);
  // Position 9 lies within "three", which starts at 8.
  Select(editor, 9, 9);
  editor->AlignClick(editor->CharacterCenterItem);
  EXPECT_TRUE(editor->CharacterCenterItem->isChecked());
  EXPECT_FALSE(editor->CharacterRightItem->isChecked());
  EXPECT_TRUE(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(editor->FileSaveItemClick());
  // Saving writes plain text, so the file comes back unchanged whatever the alignment.
  EXPECT_EQ(ReadFile(file("A.DAT")), "one\r\ntwo\r\nthree\r\n") << "plain text keeps no alignment";
}

TEST_F(EditorTest, WordWrapTogglesWithItsTickAndScrollBars) {
  TEditForm* editor = NewEditor();
  // With wrap on, the horizontal scroll bar is switched off; switching wrap off gives it back as
  // needed.
  Trigger(editor, QStringLiteral("CharacterWordwrapItem"));
  EXPECT_EQ(editor->Editor->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_TRUE(editor->CharacterWordwrapItem->isChecked());
  EXPECT_EQ(editor->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(editor->Editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  editor->CharacterWordwrapItemClick();
  EXPECT_EQ(editor->Editor->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_FALSE(editor->CharacterWordwrapItem->isChecked());
  EXPECT_EQ(editor->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(EditorTest, TheFontDialogStartsFromTheEditorsFontAndChangesTheSelection) {
  // The dialog starts from the editor's font, compared by resolved family. The chosen font applies
  // to the selected "one" only, and Cancel changes nothing.
  TEditForm* editor = Opened("A.DAT", "one two\r\n");
  Select(editor, 0, 3);
  QFont chosen(QStringLiteral("DejaVu Sans"));
  chosen.setPointSize(14);
  chosen.setBold(true);
  boxes_.AnswerFont(chosen);
  Trigger(editor, QStringLiteral("CharacterFontItem"));
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Kind, BoxKind::Font);
  EXPECT_EQ(QFontInfo(boxes_.Asked[0].Font).family(), QFontInfo(editor->Editor->font()).family());
  QTextCursor at(editor->Editor->document());
  // A cursor reads the format of the character before its position, so 2 looks inside the
  // selection.
  at.setPosition(2);
  EXPECT_EQ(at.charFormat().font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_TRUE(at.charFormat().font().bold());
  // At 6 the character before lies in "two", outside the selection.
  at.setPosition(6);
  EXPECT_FALSE(at.charFormat().font().bold()) << "outside the selection";
  boxes_.AnswerCancel(BoxKind::Font);
  Select(editor, 4, 7);
  editor->CharacterFontItemClick();
  at.setPosition(6);
  EXPECT_FALSE(at.charFormat().font().bold());
}

// The font dialog shows the editor's font as the editor shows it: a family
// that is installed (the dialog lists no other) and the size in points; OK
// without a change leaves every character as it was.
TEST_F(EditorTest, TheFontDialogIsPresetWithTheEditorsFontAndOkWithoutAChangeKeepsTheText) {
  // For an opened report and a new window alike, the dialog's preset must be an installed family
  // matching the editor's resolved family, at the same point size, neither bold nor italic. OK
  // without a change must leave every fragment's family, pixel size and fixed pitch as they were.
  struct Case {
    const char* name;
    bool opened;  // a file opened (10 points) or a new window (15 pixels)
  };
  for (const Case c : {Case{"opened report", true}, Case{"new window", false}}) {
    SCOPED_TRACE(c.name);
    TEditForm* editor = c.opened ? Opened("R.OUT", "  SOLVARIX  \r\n 1   7.25000\r\n") : NewEditor();
    if (!c.opened) Type(editor, QStringLiteral(" 1   7.25000\n 2   7.50000"));
    const QFontInfo before(editor->Editor->font());
    ASSERT_TRUE(before.fixedPitch()) << before.family().toStdString();
    editor->EditSelectallItemClick();
    boxes_.AnswerFontUnchanged();
    editor->CharacterFontItemClick();
    ASSERT_FALSE(boxes_.Asked.empty());
    // The preset is read from the recorded font dialog, the last box asked.
    const QFont preset = boxes_.Asked.back().Font;
    EXPECT_TRUE(QFontDatabase::families().contains(preset.family())) << preset.family().toStdString();
    EXPECT_EQ(QFontInfo(preset).family(), before.family());
    EXPECT_EQ(preset.pointSize(), before.pointSize());
    EXPECT_EQ(preset.bold(), false);
    EXPECT_EQ(preset.italic(), false);
    for (QTextBlock block = editor->Editor->document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QFontInfo shown(it.fragment().charFormat().font());
        EXPECT_EQ(shown.family(), before.family()) << it.fragment().text().toStdString();
        EXPECT_EQ(shown.pixelSize(), before.pixelSize()) << it.fragment().text().toStdString();
        EXPECT_TRUE(shown.fixedPitch()) << "a report stays in columns";
      }
    }
  }
}

}  // namespace
}  // namespace svx::test

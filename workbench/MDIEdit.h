// The text editor window `TEditForm`: an MDI child that shows and edits one
// text file (an input file or a report), keeps the caret position and a
// "Modified" mark in the main window's status bar, names the run's input in
// the caption of a report that a run has just produced, and copies a report's
// plot files when the report is saved under a new name.
//
// A window is made and filled as `(new TEditForm(*MainForm))->OpenFile(name)`;
// it frees itself when it closes.
//
// Files keep their bytes: valid UTF-8 is read and written as UTF-8, anything
// else as an 8-bit text, byte for byte; lines are written with CR LF.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "MDIFrame.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace svx {

// The standard find dialog, modeless: every Find Next calls OnFind.
class TFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDialog(QWidget* parent);

  QString FindText() const;
  bool WholeWord() const;
  bool MatchCase() const;

  QLineEdit* FindEdit;
  QCheckBox *WholeWordBox, *MatchCaseBox;
  QRadioButton *UpButton, *DownButton;
  QPushButton *FindNextButton, *CancelButton;
  std::function<void()> OnFind;
};

// How a file's bytes became the editor's text, and so how they go back.
enum class TextEncoding { Utf8, EightBit };

// The 8-bit character set: "windows-1250" where the platform offers it as a
// one-to-one map of all 256 bytes, else "ISO-8859-1".
QString EightBitCharsetName();
QString CharsetName(TextEncoding encoding);

struct DecodedText {
  QString Text;  // line ends as they stand in the file
  TextEncoding Encoding;
};
DecodedText DecodeText(const QByteArray& bytes);

// The text in the encoding; nullopt when a character has no code there, with
// that character in `unwritable`.
std::optional<QByteArray> EncodeText(const QString& text, TextEncoding encoding, QString* unwritable);

// The save filter that a file's extension (upper-cased, cut to four
// characters) belongs to: 1 ".DAT", 2 ".SQD", 3 ".OUT", else 4 (all files).
int SaveFilterIndexFor(const QString& fileName);
// The name that Save As writes: a typed name with an extension as it is; one
// without gets the extension of filter 1, 2 or 3.
QString SavedFileName(const QString& typed, int filterIndex);

// A report's plot-file base, the engine's ReportBase: its folder and its name
// without folder up to the first "." (the whole name when it has none).
QString ReportBaseName(const QString& fullPath);

class TEditForm : public QWidget, public TMdiChild {
  Q_OBJECT

 public:
  // A new, empty "Untitled" window, shown at once as a child of `owner`.
  explicit TEditForm(TMainForm& owner);
  ~TEditForm() override;

  // The name of the file shown, as opened or chosen; "Untitled" for none.
  QString FileName;

  QTextEdit* Editor;
  QMenu *FileItem, *EditItem, *CharacterItem;
  QAction *FileNewItem, *FileOpenItem, *FileCloseItem, *CloseAll, *FileSaveItem, *FileSaveasItem, *FilePrintItem,
      *FilePrintersetupItem, *N1, *FileExitItem;
  QAction *EditUndoItem, *N2, *EditCutItem, *EditCopyItem, *EditPasteItem, *EditDeleteItem, *N3, *EditSelectallItem,
      *N4, *EditFindItem;
  QAction *CharacterLeftItem, *CharacterRightItem, *CharacterCenterItem, *N5, *CharacterWordwrapItem, *N6,
      *CharacterFontItem;
  QMenu* PopupMenu1;
  QAction *PopupUndoItem, *PopupCutItem, *PopupCopyItem, *PopupPasteItem, *PopupFindItem;
  TFindDialog* FindDialog;

  // Loads the file into this window; false (after the "Open File" box, unless
  // `box` omits it) when it cannot be opened, and the window stays as it was.
  // A read that fails once the file is open throws EInOutError, and the
  // window stays as it was too. A bare name is in the program's folder.
  bool OpenFile(const QString& name, OpenFailureBox box = OpenFailureBox::Show);
  // Stores the name and sets the caption: the name without its folder, with
  // "  for  " and the run's input while a run's report is being opened.
  void SetFileName(const QString& name);

  // File menu. Save and Save As answer whether the text was written.
  void FileNewItemClick();
  void FileOpenItemClick();
  void FileCloseItemClick();
  void CloseAllClick();
  bool FileSaveItemClick();
  bool FileSaveasItemClick();
  void FilePrintItemClick();
  void FilePrintersetupItemClick();
  void FileExitItemClick();
  // Edit menu and pop-up menu.
  void EditUndoItemClick();
  void EditCutItemClick();
  void EditCopyItemClick();
  void EditPasteItemClick();
  void EditDeleteItemClick();
  void EditSelectallItemClick();
  void EditFindItemClick();
  // Enables Paste by the clipboard and Cut, Copy, Delete by the selection.
  void EditItemClick();
  // Character menu.
  void AlignClick(QAction* sender);
  void CharacterWordwrapItemClick();
  void CharacterFontItemClick();

  void FindDialogInEditor();
  // Panel 0: the caret's line and column.
  void EditorSelectionChange();
  // Panel 1: "Modified" while the text is modified.
  void RichEditChange();

  // The save question; false keeps the window open.
  bool FormCloseQuery() override;
  QMenu* MergedFileMenu() override { return FileItem; }
  QList<QMenu*> MergedMenus() override { return {EditItem, CharacterItem}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The last editor to close takes its caret position and modified mark
  // out of the status bar.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void FormCreate();
  void ShowModifiedFlag();
  void SetWordWrap(bool on);
  QString FullPath(const QString& name) const;
  bool WriteTextFile();
  QPrinter& Printer();

  TMainForm& owner_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  // A Save As whose overwrite question was declined: the next Save asks again.
  bool overwriteUnconfirmed_ = false;
  QActionGroup* alignGroup_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace svx

// The main window `TMainForm`: an MDI frame with the main menu, the tool bar,
// the status bar, its commands, its creation defaults and its close sequence.
//
// MDI children (editor and plot windows) are added with AddMdiChild. A child
// that asks before it closes, or that brings menus of its own, also derives
// from TMdiChild: while it is the active child its File menu takes the place
// of the main File menu and its further menus stand before the main window's
// other menus.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Model.h"

class QAbstractButton;
class QAction;
class QActionGroup;
class QFrame;
class QImage;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;

namespace svx {

class QtHost;
class THelpForm;

// What the main window asks of an MDI child beyond being a widget.
class TMdiChild {
 public:
  virtual ~TMdiChild() = default;

  // OnCloseQuery: false keeps the window open. Asked before the child closes,
  // and by the main window's close sequence before anything closes.
  virtual bool FormCloseQuery() { return true; }

  // Menus merged into the main menu while this child is active: the File menu
  // replaces the main File menu (nullptr: the main one stays), the others
  // stand after it and before the main window's other menus.
  virtual QMenu* MergedFileMenu() { return nullptr; }
  virtual QList<QMenu*> MergedMenus() { return {}; }
};

// The tool bar: a panel whose own click (beside its buttons) is a command.
class TSpeedBar : public QWidget {
  Q_OBJECT

 public:
  explicit TSpeedBar(QWidget* parent = nullptr);
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A hint as the forms write it, "short|long": the short part is the tool
// tip, the long part the status bar's hint text (both the whole text when it
// has no "|").
void SetHint(QAction* action, const QString& hint);
void SetHint(QWidget* widget, const QString& hint);

// The plot windows that File > Open of a report opens.
enum class PlotWindow { Percentage, Residual, TitrationCurve };

// A plot file of the report that File > Open finds: its window opens when it
// can be read, a box names it when it is there but cannot be, and a missing
// one is passed over.
enum class PlotFileState { Readable, Unreadable, Missing };
struct ReportPlotFile {
  std::string Path;
  PlotWindow Window;
  PlotFileState State;
};

// Whether a file that an editor cannot open or read gets its box: not where
// the fault has been told already.
enum class OpenFailureBox { Show, Omit };

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  TMainForm(Engine& E, QtHost& host, QWidget* parent = nullptr);
  ~TMainForm() override;

  Engine& Eng() { return E; }
  QtHost& Host() { return host_; }

  // State shared with the editor and the run command.
  bool OpeningRunResults = false;
  QString LastEditorFileName;
  QString LastRunInputName;

  // Controls.
  QMenuBar* MainMenu;
  QMenu *MenuFile, *MenuTools, *MenuMethod, *MenuCompute, *MenuWindow, *MenuHelp;
  QAction *FileNewItem, *FileOpenItem, *MenuSaveasImage, *MenuLoadImage, *CloseAll, *FilePrintItem, *N1,
      *FileExitItem;
  QAction* InteractDataInput;
  QAction *MethodGradientItem, *MethodSimplexItem, *MethodMonteCarloItem;
  QAction *ComputeSingleStepItem, *MenuFitting;
  QAction* MenuCancel;
  QAction *WindowTileItem, *WindowCascadeItem, *WindowArrangeiconsItem;
  QAction *MenuHelpSOLVARIXHelp, *N2, *HelpAboutSVXItem;
  QFrame* Bevel1;
  TSpeedBar* SpeedBar;
  QAbstractButton *OpenButton, *SingleStepButton, *OptimizeButton, *SpeedButton2, *SpeedButton3;
  QMdiArea* MdiArea;

  // The status bar: panel 0 (120 pixels), 1 (60, centred) and 2 (the rest);
  // a hint replaces the panels while it is shown.
  QStatusBar* StatusBar() const;
  QLabel* Panel(int index) const;
  void SetPanelText(int index, const QString& text);
  QString PanelText(int index) const;
  // A plot window's readout: `values` in panel 2 and, when given, the point
  // under the pointer in panel 0. It speaks of `from` alone: it goes when
  // `from` hides or asks ClearReadout(from), and what other windows have put
  // in the panels since stays.
  void ShowReadout(QWidget* from, const QString& values, const std::optional<QString>& point = std::nullopt);
  // Empties the readout of `from`, or whichever window's it is (nullptr).
  void ClearReadout(const QWidget* from = nullptr);

  // MDI children. AddMdiChild shows the form in a new child window that frees
  // itself (and the form) when it closes. The window takes `size` (its own
  // when none is given, no larger than the area) and the cascade's place after
  // the last child's, or the top left where that would leave the area.
  QMdiSubWindow* AddMdiChild(QWidget* form, const QSize& size = QSize());
  // The class library's order: index 0 is the top (active) child.
  QList<QWidget*> MDIChildren() const;
  int MDIChildCount() const;
  QWidget* ActiveMDIChild() const;

  // A question of the close sequence, asked after the MDI children and before
  // "End the program?"; false stops the close.
  void AddCloseQuery(std::function<bool()> query);

  // A run in progress (RunGuard): while set no run may start, and a close
  // cancels the run and happens once it has ended.
  bool RunInProgress() const { return runInProgress_; }

  // Commands.
  void FileNewItemClick();
  void FileOpenItemClick();
  void SBFileOpenClick();
  void MenuSaveasImageClick();
  void MenuLoadImageClick();
  void CloseAllClick();
  void PrintActiveMDIChild();
  void FileExitItemClick();
  void InteractDataInputClick();
  void MethodGradientItemClick();
  void MethodSimplexItemClick();
  void MethodMonteCarloItemClick();
  void ComputeSingleStepItemClick();
  void MenuFittingClick();
  void MenuCancelClick();
  void SBSingleStepClick();
  void WindowTileItemClick();
  void WindowCascadeItemClick();
  void WindowArrangeiconsItemClick();
  void SBPrevioChild();
  void SBNextChild();
  void TopicClick();
  void HelpAboutSVXItemClick();

  // Window events.
  void FormMouseMove();
  bool FormCloseQuery();
  void FormClose();
  void SaveHistory();

  // File > Open's hand-over points: the editor that opens the chosen file
  // (false: it could not open or read it, and the command ends; no window is
  // left, nor its cascade place), and the plot windows. The start dialog and
  // the run command open files so too.
  bool OpenInNewEditor(const QString& fileName, OpenFailureBox box = OpenFailureBox::Show);
  void OpenPlotWindow(PlotWindow kind);

  // The result windows (after a run and from File > Open): each creates its
  // window in the MDI area and loads it, showing the window's own box when
  // its file cannot be used (one with text where a number belongs is named),
  // the window staying blank. The regression window is hidden, loaded anew
  // and shown when its load took enough rows.
  void OpenResidualWindow();
  void OpenPercentageWindow();
  void OpenTitrationWindow();
  void ReloadRegressionWindow();
  // The report's plot files in the order tested, each with its window.
  QList<ReportPlotFile> ReportPlotFiles(const QString& reportFolder) const;

  // The report of the last run made here, when that run wrote the plot data
  // of its systems: the plot windows draw the files named from
  // SelectedOutputFile, so only this report's own data while the start
  // dialog still selects it. File > Open opens plot windows for it alone.
  void NoteRunReport(const QString& report);
  void ForgetRunReport();
  bool IsLastRunReport(const QString& fileName) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class RunGuard;

  // A handler run as a command of this window, whose boxes stand over it.
  std::function<void()> Command(void (TMainForm::*handler)());
  void BuildMenus();
  void BuildSpeedBar(QWidget* central);
  void BuildStatusBar();
  void FormCreate();
  void MergeMenus();
  void FillWindowMenu();
  // The cascade's places: one title bar further down and right each, from
  // the top left of the area.
  int CascadeStep() const;
  // Whether a window of `size` at cascade place `k` stays inside the area.
  bool CascadePlaceFits(int k, const QSize& size) const;
  int StartDialogMethodIndex() const;
  void RunEnded();

  Engine& E;
  QtHost& host_;
  QActionGroup* methodGroup_;
  QList<QAction*> windowListItems_;
  QLabel* panels_[3];
  QString openDialogFileName_;
  QString runReport_;           // the last run's report, empty for none
  std::string runOutputFile_;   // SelectedOutputFile of that run
  // Where the picture dialogs start: the folder of the last picture chosen,
  // at first the program's folder.
  QString pictureDialogFolder_;
  THelpForm* helpForm_ = nullptr;
  std::vector<std::function<bool()>> closeQueries_;
  bool runInProgress_ = false;
  bool closePending_ = false;
  int nextCascadePlace_ = 0;
  // The readout shown and the window it is of.
  QPointer<QWidget> readoutFrom_;
  QString readoutValues_;
  std::optional<QString> readoutPoint_;
};

// The main window of the program (nullptr before it is created and after it
// has gone).
extern TMainForm* MainForm;

// Marks a run in progress for as long as it lives: the host's first event
// pass and label texts go through at once, and at the end the progress labels
// show the last texts of the run. Acquired() is false when another run was in
// progress already; such a guard changes nothing.
class RunGuard {
 public:
  explicit RunGuard(TMainForm& form);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  bool Acquired() const { return acquired_; }

 private:
  TMainForm& form_;
  bool acquired_;
};

// "CURRENT.OUT" of the program's folder: when no file of that name exists,
// it is created with the line "Start output!". False only when there was none
// and it could not be created; an existing file is never changed.
bool EnsureCurrentOut(const QString& folder);

// The class library's file-name extension: from the last "." of the name
// without its folder, with the point; empty when there is none.
QString ExtractFileExt(const QString& fileName);
// The class library's ChangeFileExt: the extension replaced by `extension`
// (with its point), or `extension` appended when there is none.
QString ChangeFileExt(const QString& fileName, const QString& extension);
// A report: the extension, upper-cased and cut to four characters, is ".OUT".
bool IsReportFileName(const QString& fileName);
// The plot files of a report, the engine's PlotFilesOf its name without folder:
// up to its first "." (the whole name when it has none) with ".PFP", ".TTC"
// and ".RAC".
void SetReportPlotFileNames(Engine& E, const QString& reportFileName);

// The form's image as the class library prints it: at the page's origin,
// scaled from the screen's resolution to the printer's.
QRect FormPrintRect(const QSize& imageSize, int printerDpi, int screenDpi);
void PrintFormImage(const QImage& image, int screenDpi, QPrinter& printer);

}  // namespace svx

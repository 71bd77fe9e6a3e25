#include "MDIFrame.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <unistd.h>

#include "AboutSV.h"
#include "Application.h"
#include "Boxes.h"
#include "Calculat.h"
#include "CurveTit.h"
#include "Delta.h"
#include "ExpPlan.h"
#include "HelpView.h"
#include "ImageFiles.h"
#include "LinRegXY.h"
#include "MDIEdit.h"
#include "PFP.h"
#include "Pictures.h"
#include "PlotFrame.h"
#include "ProgUse.h"
#include "QtHost.h"
#include "RegularFile.h"
#include "ReportNames.h"
#include "RunCommand.h"
#include "ScreenPlace.h"
#include "Splash.h"
#include "WholeFile.h"

namespace svx {

TMainForm* MainForm = nullptr;

namespace {

const char* const kOpenFilter = "Input files (*.dat, *.sqd)|*.dat;*.sqd|Output files (*.out)|*.out|All files|*.*";
const char* const kPictureFilter = "JPG File (*.JPG)|*.JPG";

QString ShortHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

// An MDI child window that asks its form before it closes, and that closes
// as a whole when its form closes itself (no empty child window stays).
class TMdiSubWindow : public QMdiSubWindow {
 public:
  void Hold(QWidget* form) {
    setWidget(form);
    form->installEventFilter(this);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (state_ == State::Open) {
      if (!Agrees()) {
        event->ignore();
        return;
      }
      state_ = State::ClosingForm;
    }
    QMdiSubWindow::closeEvent(event);  // closes the form, unless it has closed already
    if (!event->isAccepted()) state_ = State::Open;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget() || event->type() != QEvent::Close) return QMdiSubWindow::eventFilter(watched, event);
    switch (state_) {
      case State::ClosingForm: return false;  // the form answers its close itself
      case State::FormClosed: event->accept(); return true;
      case State::Open: break;
    }
    // The form closes itself: the question first, then its own close, then the window.
    event->ignore();
    if (!Agrees()) return true;
    state_ = State::ClosingForm;
    QCloseEvent own;
    QCoreApplication::sendEvent(widget(), &own);
    if (!own.isAccepted()) {
      state_ = State::Open;
      return true;
    }
    state_ = State::FormClosed;
    close();
    event->accept();
    return true;
  }

 private:
  enum class State { Open, ClosingForm, FormClosed };

  bool Agrees() {
    auto* child = dynamic_cast<TMdiChild*>(widget());
    return child == nullptr || child->FormCloseQuery();
  }

  State state_ = State::Open;
};

}  // namespace

void SetHint(QAction* action, const QString& hint) {
  action->setToolTip(ShortHint(hint));
  action->setStatusTip(LongHint(hint));
}

void SetHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(ShortHint(hint));
  widget->setStatusTip(LongHint(hint));
}

TSpeedBar::TSpeedBar(QWidget* parent) : QWidget(parent) {}

void TSpeedBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
  QWidget::mouseReleaseEvent(event);
}

TMainForm::TMainForm(Engine& engine, QtHost& host, QWidget* parent)
    : QMainWindow(parent), E(engine), host_(host), pictureDialogFolder_(host.ProgramDir()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Solvarix"));
  setWindowIcon(ProgramIcon());
  resize(800, 600);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  Bevel1 = new QFrame(central);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  Bevel1->setFixedHeight(2);
  column->addWidget(Bevel1);
  BuildSpeedBar(central);
  column->addWidget(SpeedBar);
  MdiArea = new QMdiArea(central);
  MdiArea->setObjectName(QStringLiteral("MdiArea"));
  column->addWidget(MdiArea, 1);
  setCentralWidget(central);

  BuildMenus();
  BuildStatusBar();
  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { MergeMenus(); });

  SetMainWindowForBoxes(this);
  try {
    FormCreate();
  } catch (const std::exception& e) {
    ShowException(e);
  }

  // The first mouse move over the window or its MDI area.
  for (QWidget* w : {static_cast<QWidget*>(this), central, MdiArea->viewport()}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
}

TMainForm::~TMainForm() {
  // The children outlive this part of the window while they go: the MDI area
  // reports activations as its children are hidden, and they get mouse moves.
  disconnect(MdiArea, nullptr, this, nullptr);
  for (QWidget* w : {static_cast<QWidget*>(this), centralWidget(), MdiArea->viewport()}) w->removeEventFilter(this);
  if (readoutFrom_) readoutFrom_->removeEventFilter(this);
}

std::function<void()> TMainForm::Command(void (TMainForm::*handler)()) {
  return [this, handler] {
    // Every box of the command stands over this window.
    const BoxOwner boxes(*this);
    (this->*handler)();
  };
}

void TMainForm::BuildMenus() {
  MainMenu = menuBar();
  MainMenu->setObjectName(QStringLiteral("MainMenu"));

  auto menu = [this](const char* name, const char* caption) {
    auto* m = new QMenu(QString::fromLatin1(caption), this);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  auto item = [this](QMenu* m, const char* name, const char* caption, const char* hint, void (TMainForm::*handler)()) {
    QAction* a = m->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (hint != nullptr) SetHint(a, QString::fromLatin1(hint));
    connect(a, &QAction::triggered, this, Command(handler));
    return a;
  };
  auto separator = [](QMenu* m, const char* name) {
    QAction* a = m->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };

  MenuFile = menu("MenuFile", "&File");
  FileNewItem = item(MenuFile, "FileNewItem", "&New", "Create a new file", &TMainForm::FileNewItemClick);
  FileOpenItem = item(MenuFile, "FileOpenItem", "&Open...", "Open an existing file", &TMainForm::FileOpenItemClick);
  MenuSaveasImage = item(MenuFile, "MenuSaveasImage", "Save as Image...", nullptr, &TMainForm::MenuSaveasImageClick);
  MenuLoadImage = item(MenuFile, "MenuLoadImage", "Load Image...", nullptr, &TMainForm::MenuLoadImageClick);
  CloseAll = item(MenuFile, "CloseAll", "C&loseAll", nullptr, &TMainForm::CloseAllClick);
  FilePrintItem = item(MenuFile, "FilePrintItem", "&Print", nullptr, &TMainForm::PrintActiveMDIChild);
  N1 = separator(MenuFile, "N1");
  FileExitItem = item(MenuFile, "FileExitItem", "E&xit", "Exit Solvarix application", &TMainForm::FileExitItemClick);

  MenuTools = menu("MenuTools", "&Tools");
  InteractDataInput = item(MenuTools, "InteractDataInput", "&Interactive Data Input...", nullptr,
                           &TMainForm::InteractDataInputClick);

  MenuMethod = menu("MenuMethod", "&Method");
  MethodGradientItem = item(MenuMethod, "MethodGradientItem", "&Gradient", "Set gradiend method as a fitting procedure",
                            &TMainForm::MethodGradientItemClick);
  MethodSimplexItem = item(MenuMethod, "MethodSimplexItem", "&Simplex", "Set simplex method as a fitting procedure",
                           &TMainForm::MethodSimplexItemClick);
  MethodMonteCarloItem = item(MenuMethod, "MethodMonteCarloItem", "&Monte Carlo",
                              "Set Monte Carlo method as a fitting procedure", &TMainForm::MethodMonteCarloItemClick);
  methodGroup_ = new QActionGroup(this);
  for (QAction* a : {MethodGradientItem, MethodSimplexItem, MethodMonteCarloItem}) {
    a->setCheckable(true);
    methodGroup_->addAction(a);
  }
  MethodSimplexItem->setChecked(true);

  MenuCompute = menu("MenuCompute", "&Compute");
  ComputeSingleStepItem = item(MenuCompute, "ComputeSingleStepItem", "&Single Step", nullptr,
                               &TMainForm::ComputeSingleStepItemClick);
  MenuFitting = item(MenuCompute, "MenuFitting", "&Parameter Optimization", nullptr, &TMainForm::MenuFittingClick);

  // Cancel is a top-level item that acts at once.
  MenuCancel = new QAction(QStringLiteral("Ca&ncel"), this);
  MenuCancel->setObjectName(QStringLiteral("MenuCancel"));
  connect(MenuCancel, &QAction::triggered, this, [this] { MenuCancelClick(); });

  MenuWindow = menu("MenuWindow", "&Window");
  WindowTileItem = item(MenuWindow, "WindowTileItem", "&Tile", nullptr, &TMainForm::WindowTileItemClick);
  WindowCascadeItem = item(MenuWindow, "WindowCascadeItem", "&Cascade", nullptr, &TMainForm::WindowCascadeItemClick);
  WindowArrangeiconsItem = item(MenuWindow, "WindowArrangeiconsItem", "&Arrange icons", nullptr,
                                &TMainForm::WindowArrangeiconsItemClick);
  connect(MenuWindow, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });

  MenuHelp = menu("MenuHelp", "&Help");
  MenuHelpSOLVARIXHelp = item(MenuHelp, "MenuHelpSOLVARIXHelp", "&SOLVARIX Help", nullptr, &TMainForm::TopicClick);
  N2 = separator(MenuHelp, "N2");
  HelpAboutSVXItem = item(MenuHelp, "HelpAboutSVXItem", "About SOLVARIX...", nullptr, &TMainForm::HelpAboutSVXItemClick);

  MergeMenus();
}

void TMainForm::BuildSpeedBar(QWidget* central) {
  SpeedBar = new TSpeedBar(central);
  SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
  SpeedBar->setFixedHeight(34);
  SpeedBar->OnClick = Command(&TMainForm::MenuFittingClick);

  auto speedButton = [this](const char* name, const QIcon& glyph, const char* hint, int left,
                            void (TMainForm::*handler)()) {
    auto* b = new QToolButton(SpeedBar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(glyph);
    b->setIconSize(QSize(18, 18));
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, 4, 25, 25);
    SetHint(b, QString::fromLatin1(hint));
    connect(b, &QToolButton::clicked, this, Command(handler));
    return b;
  };
  OpenButton = speedButton("OpenButton", OpenGlyph(), "Open|", 4, &TMainForm::SBFileOpenClick);
  SingleStepButton = speedButton("SingleStepButton", SingleStepGlyph(), "Single step", 34, &TMainForm::SBSingleStepClick);

  auto* optimize = new QPushButton(SpeedBar);
  optimize->setObjectName(QStringLiteral("OptimizeButton"));
  optimize->setIcon(OptimizeGlyph());
  optimize->setIconSize(QSize(36, 18));
  optimize->setFocusPolicy(Qt::NoFocus);
  optimize->setGeometry(59, 4, 50, 25);
  SetHint(optimize, QStringLiteral("Start optimization"));
  connect(optimize, &QPushButton::clicked, this, Command(&TMainForm::MenuFittingClick));
  OptimizeButton = optimize;

  SpeedButton2 = speedButton("SpeedButton2", PreviousWindowGlyph(), "Previous Window", 122, &TMainForm::SBPrevioChild);
  SpeedButton3 = speedButton("SpeedButton3", NextWindowGlyph(), "Next Window", 147, &TMainForm::SBNextChild);
}

void TMainForm::BuildStatusBar() {
  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(bar);
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(bar);
    panels_[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }
  panels_[0]->setFixedWidth(120);
  panels_[1]->setFixedWidth(60);
  panels_[1]->setAlignment(Qt::AlignCenter);
  // The last panel reaches to the window's edge.
  panels_[2]->setMinimumWidth(50);
  bar->addWidget(panels_[0]);
  bar->addWidget(panels_[1]);
  bar->addWidget(panels_[2], 1);
}

void TMainForm::FormCreate() {
  SetProgramFolder(E);
  MenuCancel->setEnabled(false);
  SetApplicationHelpFile(QStringLiteral("SOLVARIX.HLP"));
  OpeningRunResults = false;
  E.SelectedInputFile = "TEST.DAT";
  E.SelectedOutputFile = "CURRENT.OUT";
  if (!EnsureCurrentOut(host_.ProgramDir())) {
    ShowMessageBox(QStringLiteral("Open File"), QStringLiteral("Cannot create file 'CURRENT.OUT'"), BoxIcon::Warning);
  }
  HoldSplash(host_);
  E.StartScreenPending = 1;
  E.HistoryPending = 1;
  E.OneByOne = 0;
  E.DeltaRF = 1e-6f;
}

QStatusBar* TMainForm::StatusBar() const { return statusBar(); }

QLabel* TMainForm::Panel(int index) const { return panels_[index]; }

void TMainForm::SetPanelText(int index, const QString& text) { panels_[index]->setText(text); }

QString TMainForm::PanelText(int index) const { return panels_[index]->text(); }

void TMainForm::ShowReadout(QWidget* from, const QString& values, const std::optional<QString>& point) {
  if (readoutFrom_ != from) {
    ClearReadout();
    if (readoutFrom_) readoutFrom_->removeEventFilter(this);
    readoutFrom_ = from;
    // Its hiding (a close, the end of the program) takes the readout along.
    from->installEventFilter(this);
  }
  readoutValues_ = values;
  readoutPoint_ = point;
  SetPanelText(2, values);
  if (point) SetPanelText(0, *point);
}

void TMainForm::ClearReadout(const QWidget* from) {
  if (from != nullptr && from != readoutFrom_) return;
  // Only what the readout put there: another window's text stays.
  if (PanelText(2) == readoutValues_) SetPanelText(2, QString());
  if (readoutPoint_ && PanelText(0) == *readoutPoint_) SetPanelText(0, QString());
  readoutValues_.clear();
  readoutPoint_.reset();
}

QMdiSubWindow* TMainForm::AddMdiChild(QWidget* form, const QSize& size) {
  bool others = false;
  for (QMdiSubWindow* other : MdiArea->subWindowList()) others = others || other->isVisible();
  auto* sub = new TMdiSubWindow;
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->Hold(form);
  MdiArea->addSubWindow(sub);
  // Placed before it shows: a child that shows maximised (as the others are)
  // keeps this place and size for when it is restored.
  const QSize wanted = size.isValid() ? size : sub->size();
  // An area that has never been shown has no size of its own yet.
  sub->resize(MdiArea->isVisible() ? wanted.boundedTo(MdiArea->viewport()->size()) : wanted);
  // The place after the last one, or the top left again.
  int k = others ? nextCascadePlace_ : 0;
  if (!CascadePlaceFits(k, sub->size())) k = 0;
  sub->move(k * CascadeStep(), k * CascadeStep());
  nextCascadePlace_ = k + 1;
  sub->show();
  return sub;
}

int TMainForm::CascadeStep() const {
  return MdiArea->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, MdiArea) + 4;
}

bool TMainForm::CascadePlaceFits(int k, const QSize& size) const {
  const QSize area = MdiArea->viewport()->size();
  const int at = k * CascadeStep();
  return at + size.width() <= area.width() && at + size.height() <= area.height();
}

QList<QWidget*> TMainForm::MDIChildren() const {
  QList<QWidget*> children;
  const QList<QMdiSubWindow*> stack = MdiArea->subWindowList(QMdiArea::StackingOrder);
  for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
    if ((*it)->widget() != nullptr) children << (*it)->widget();
  }
  return children;
}

int TMainForm::MDIChildCount() const { return static_cast<int>(MDIChildren().size()); }

QWidget* TMainForm::ActiveMDIChild() const {
  QMdiSubWindow* sub = MdiArea->currentSubWindow();
  return sub != nullptr ? sub->widget() : nullptr;
}

void TMainForm::AddCloseQuery(std::function<bool()> query) { closeQueries_.push_back(std::move(query)); }

void TMainForm::MergeMenus() {
  QMdiSubWindow* sub = MdiArea->currentSubWindow();
  TMdiChild* child = sub != nullptr ? dynamic_cast<TMdiChild*>(sub->widget()) : nullptr;
  QMenu* file = child != nullptr && child->MergedFileMenu() != nullptr ? child->MergedFileMenu() : MenuFile;
  QList<QAction*> wanted{file->menuAction()};
  if (child != nullptr) {
    for (QMenu* m : child->MergedMenus()) {
      if (m != nullptr) wanted << m->menuAction();
    }
  }
  wanted << MenuTools->menuAction() << MenuMethod->menuAction() << MenuCompute->menuAction() << MenuCancel
         << MenuWindow->menuAction() << MenuHelp->menuAction();
  if (MainMenu->actions() == wanted) return;
  for (QAction* a : MainMenu->actions()) MainMenu->removeAction(a);
  MainMenu->addActions(wanted);
}

void TMainForm::FillWindowMenu() {
  for (QAction* a : windowListItems_) {
    MenuWindow->removeAction(a);
    delete a;
  }
  windowListItems_.clear();
  const QList<QMdiSubWindow*> subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
  if (subs.isEmpty()) return;
  windowListItems_ << MenuWindow->addSeparator();
  int number = 1;
  for (QMdiSubWindow* sub : subs) {
    QAction* a = MenuWindow->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
    a->setCheckable(true);
    a->setChecked(sub == MdiArea->currentSubWindow());
    QPointer<QMdiSubWindow> target(sub);
    connect(a, &QAction::triggered, this, [this, target] {
      if (target) MdiArea->setActiveSubWindow(target);
    });
    windowListItems_ << a;
  }
}

void TMainForm::FileNewItemClick() { new TEditForm(*this); }

void TMainForm::FileOpenItemClick() {
  FileDialogSpec spec;
  spec.Filter = QString::fromLatin1(kOpenFilter);
  spec.InitialDir = host_.ProgramDir();
  spec.FileName = openDialogFileName_;
  const BoxAnswer answer = OpenFileDialog(spec);
  if (answer.Result != BoxResult::Ok) return;
  openDialogFileName_ = answer.FileName;
  if (!OpenInNewEditor(answer.FileName)) return;
  if (!IsReportFileName(answer.FileName)) return;
  SetReportPlotFileNames(E, answer.FileName);
  // The windows would draw another report's data, or none.
  if (!IsLastRunReport(answer.FileName)) return;
  for (const ReportPlotFile& plot : ReportPlotFiles(QFileInfo(answer.FileName).absolutePath())) {
    if (plot.State == PlotFileState::Readable) OpenPlotWindow(plot.Window);
    // A file that is there but cannot be read would leave its window out without a word.
    if (plot.State == PlotFileState::Unreadable) {
      InformCannotOpenPlotFile(std::filesystem::path(plot.Path).filename().string());
    }
  }
}

void TMainForm::NoteRunReport(const QString& report) {
  runReport_ = QDir(host_.ProgramDir()).absoluteFilePath(report);
  runOutputFile_ = E.SelectedOutputFile;
}

void TMainForm::ForgetRunReport() {
  runReport_.clear();
  runOutputFile_.clear();
}

bool TMainForm::IsLastRunReport(const QString& fileName) const {
  if (runReport_.isEmpty() || E.SelectedOutputFile != runOutputFile_) return false;
  std::error_code ec;
  const QString path = QDir(host_.ProgramDir()).absoluteFilePath(fileName);
  return std::filesystem::equivalent(QFile::encodeName(path).toStdString(),
                                     QFile::encodeName(runReport_).toStdString(), ec);
}

// A file that cannot be opened, or that fails to read once open, leaves no
// empty window, nor its place in the cascade.
bool TMainForm::OpenInNewEditor(const QString& fileName, OpenFailureBox box) {
  const int place = nextCascadePlace_;
  auto* editor = new TEditForm(*this);
  const auto closeEditor = [&] {
    if (QWidget* sub = editor->parentWidget()) sub->close();
    nextCascadePlace_ = place;
  };
  try {
    if (editor->OpenFile(fileName, box)) return true;
  } catch (const std::exception& e) {
    closeEditor();
    if (box == OpenFailureBox::Show) ShowException(e);
    return false;
  }
  closeEditor();
  return false;
}

void TMainForm::OpenPlotWindow(PlotWindow kind) {
  switch (kind) {
    case PlotWindow::Percentage: OpenPercentageWindow(); break;
    case PlotWindow::Residual: OpenResidualWindow(); break;
    case PlotWindow::TitrationCurve: OpenTitrationWindow(); break;
  }
}

void TMainForm::OpenResidualWindow() { CreateResidualWindow(*this); }

void TMainForm::OpenPercentageWindow() { CreatePercentageWindow(*this); }

void TMainForm::OpenTitrationWindow() { CreateTitrationWindow(*this); }

void TMainForm::ReloadRegressionWindow() {
  if (FormLinRegXY == nullptr) return;
  if (FormLinRegXY->isVisible()) FormLinRegXY->hide();
  FormLinRegXY->dataOpenFile();
  if (E.RegPlotReady != 0) FormLinRegXY->show();
}

QList<ReportPlotFile> TMainForm::ReportPlotFiles(const QString& reportFolder) const {
  const QDir dir(reportFolder);
  const std::pair<const std::string*, PlotWindow> order[] = {{&E.PfpFileName, PlotWindow::Percentage},
                                                             {&E.RacFileName, PlotWindow::Residual},
                                                             {&E.TtcFileName, PlotWindow::TitrationCurve}};
  QList<ReportPlotFile> files;
  for (const auto& [name, kind] : order) {
    std::string path = QFile::encodeName(dir.filePath(QString::fromLocal8Bit(*name))).toStdString();
    std::error_code ec;
    const PlotFileState state =
        CanOpenFile(path) ? PlotFileState::Readable
        : std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found
            ? PlotFileState::Missing
            : PlotFileState::Unreadable;
    files.append({std::move(path), kind, state});
  }
  return files;
}

void TMainForm::SBFileOpenClick() { FileOpenItemClick(); }

void TMainForm::MenuSaveasImageClick() {
  // Without a child there is nothing to save, so no dialog either. The child
  // is taken now: the dialog may change which one is active.
  QWidget* child = ActiveMDIChild();
  if (child == nullptr) return;
  const QImage picture = FormImage(*child);
  FileDialogSpec spec;
  spec.Title = QStringLiteral("Save Image");
  spec.Filter = QString::fromLatin1(kPictureFilter);
  spec.FilterIndex = 1;
  spec.InitialDir = pictureDialogFolder_;
  spec.FileName = ChangeFileExt(QString::fromLocal8Bit(E.SelectedOutputFile), QStringLiteral(".JPG"));
  // A name typed without extension still passes Load Image's test.
  spec.DefaultExt = QStringLiteral("JPG");
  spec.OverwritePrompt = false;  // the question below is the one asked
  const BoxAnswer answer = SaveFileDialog(spec);
  if (answer.Result != BoxResult::Ok) return;
  pictureDialogFolder_ = QFileInfo(answer.FileName).absolutePath();
  if (QFileInfo(answer.FileName).isFile() &&
      MessageDlg(QStringLiteral("OK to overwrite %1").arg(answer.FileName), MsgDlgType::Confirmation,
                 BoxButtons::YesNoCancel) != BoxResult::Yes) {
    return;
  }
  try {
    SaveJpegPicture(picture, answer.FileName);
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TMainForm::MenuLoadImageClick() {
  FileDialogSpec spec;
  spec.Title = QStringLiteral("Load JPG Image");
  spec.Filter = QString::fromLatin1(kPictureFilter);
  spec.FilterIndex = 1;
  spec.InitialDir = pictureDialogFolder_;
  const BoxAnswer answer = OpenFileDialog(spec);
  if (answer.Result != BoxResult::Ok) return;
  pictureDialogFolder_ = QFileInfo(answer.FileName).absolutePath();
  // Every unmet condition ends the command without a message.
  StartViewer(host_.ProgramDir(), answer.FileName);
}

void TMainForm::CloseAllClick() {
  // The class library closes from the last child to the first, and its last
  // is the bottom of the stack.
  QList<QPointer<QMdiSubWindow>> subs;
  for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::StackingOrder)) subs << sub;
  for (const QPointer<QMdiSubWindow>& sub : subs) {
    if (sub) sub->close();
  }
}

void TMainForm::PrintActiveMDIChild() {
  QWidget* child = ActiveMDIChild();
  if (child == nullptr) return;
  const QImage image = child->grab().toImage();
  QPrinter printer(QPrinter::HighResolution);
  // Without an installed printer the user chooses where to print (a PDF file).
  if (QPrinterInfo::availablePrinters().isEmpty() && !PrintDialog(printer)) return;
  PrintFormImage(image, child->logicalDpiX(), printer);
}

void TMainForm::FileExitItemClick() { close(); }

void TMainForm::InteractDataInputClick() {
  if (PlanForm == nullptr) return;
  PlanForm->show();
  PlanForm->raise();
  PlanForm->activateWindow();
}

void TMainForm::MethodGradientItemClick() { MethodGradientItem->setChecked(true); }
void TMainForm::MethodSimplexItemClick() { MethodSimplexItem->setChecked(true); }
void TMainForm::MethodMonteCarloItemClick() { MethodMonteCarloItem->setChecked(true); }

void TMainForm::ComputeSingleStepItemClick() { RunCommand(*this, 1); }

// Also the tool bar's own click and its "Start optimization" button.
void TMainForm::MenuFittingClick() { RunCommand(*this, 0); }

// The running fit sees the flag at its next test and ends normally.
void TMainForm::MenuCancelClick() {
  E.CancelRequested = 1;
  MenuCancel->setEnabled(false);
}

void TMainForm::SBSingleStepClick() { ComputeSingleStepItemClick(); }

void TMainForm::WindowTileItemClick() { MdiArea->tileSubWindows(); }

void TMainForm::WindowCascadeItemClick() {
  // Every child keeps its size where it fits at its place (Qt's own cascade
  // would give each its size hint, and the forms have none); one that does
  // not fit is made smaller to fit there, rather than put over another
  // child's title bar. The active one ends on top, as before.
  QMdiSubWindow* active = MdiArea->activeSubWindow();
  const QSize area = MdiArea->viewport()->size();
  const int step = CascadeStep();
  // The least a child is made: its title bar and a few lines of its own.
  const QSize least(8 * step, 3 * step);
  // The narrowest a lane is made: the top child there still shows its icon,
  // its buttons and a short title.
  const int narrowest = 5 * step;
  QList<QMdiSubWindow*> subs;
  for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::StackingOrder)) {
    if (sub->isVisible() && !sub->isMinimized()) subs << sub;
  }
  const int n = static_cast<int>(subs.size());
  // More children than one cascade holds go on in further cascades side by
  // side, each in a lane of its own, as wide as the area allows. A cascade
  // goes straight down where it would run into the next lane, so that the
  // later lanes cover only what its title bars have beyond its own, and its
  // top child ends where the next lane begins: its whole title bar shows.
  // The last lane goes to the right edge and is never narrower than the
  // least child.
  const int places = std::max(1, (area.height() - least.height()) / step + 1);
  const int mostLanes = std::max(1, (area.width() - least.width()) / narrowest + 1);
  // Beyond what the narrowest lanes hold, the children lowest in the stack
  // lie behind the first lane's first child, rather than over the title
  // bars of the others.
  const int behind = std::max(0, n - mostLanes * places);
  const int lanes = std::max(1, (n - behind + places - 1) / places);
  const int lane =
      lanes == 1 ? area.width() : std::min(area.width() / lanes, (area.width() - least.width()) / (lanes - 1));
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = subs[i];
    if (sub->isMaximized()) sub->showNormal();
    const int place = std::max(0, i - behind);
    const int cascade = place / places, k = place % places;
    const int left = cascade * lane;
    const int right = cascade == lanes - 1 ? area.width() : left + lane;
    const QPoint at(std::max(left, std::min(left + k * step, right - least.width())), k * step);
    QSize room(area.width() - at.x(), area.height() - at.y());
    QSize smallest = least;
    if (i >= behind && k == places - 1 && cascade < lanes - 1) {
      room.setWidth(right - at.x());
      smallest = least.boundedTo(room);
    }
    sub->resize(sub->size().boundedTo(room).expandedTo(smallest));
    sub->move(at);
    sub->raise();
  }
  nextCascadePlace_ = n < places ? n : 0;
  if (active != nullptr) MdiArea->setActiveSubWindow(active);
}

void TMainForm::WindowArrangeiconsItemClick() {
  // Minimised children in rows along the bottom, from the left.
  const QSize area = MdiArea->viewport()->size();
  int x = 0, rowBottom = area.height();
  for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized()) continue;
    const QSize icon = sub->size();
    if (x > 0 && x + icon.width() > area.width()) {
      x = 0;
      rowBottom -= icon.height();
    }
    sub->move(x, rowBottom - icon.height());
    x += icon.width();
  }
}

void TMainForm::SBPrevioChild() { MdiArea->activatePreviousSubWindow(); }

void TMainForm::SBNextChild() { MdiArea->activateNextSubWindow(); }

void TMainForm::TopicClick() {
  const QString path = FindFileAnyCase(host_.ProgramDir(), ApplicationHelpFile());
  if (helpForm_ == nullptr) {
    helpForm_ = new THelpForm(this);
    helpForm_->move(geometry().topLeft() + QPoint(80, 60));
  }
  if (path.isEmpty() || !helpForm_->LoadFile(path)) {
    ShowMessageBox(ApplicationTitle(), QStringLiteral("Cannot find the help file '%1'").arg(ApplicationHelpFile()),
                   BoxIcon::Warning);
    return;
  }
  helpForm_->show();
  helpForm_->raise();
  helpForm_->activateWindow();
}

void TMainForm::HelpAboutSVXItemClick() {
  TAboutFrm about(this);
  ShowModal(about);
}

void TMainForm::FormMouseMove() {
  if (E.StartScreenPending == 0) return;
  // Cleared first, so that a move while the screen is up cannot open another.
  E.StartScreenPending = 0;
  std::mt19937_64 generator(host_.RandomSeed());
  const double first = Uniform(generator);
  const double second = Uniform(generator);
  if (first < 0.9 && second > 0.6) {
    TUseProgForm screen(this);
    ShowModal(screen);
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == readoutFrom_ && readoutFrom_ != nullptr) {
    if (event->type() == QEvent::Hide) ClearReadout(readoutFrom_);
    return false;
  }
  if (event->type() == QEvent::MouseMove) FormMouseMove();
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
  // The window manager places the window; on a screen smaller than the
  // window it fills the screen (maximised where there is a manager) rather
  // than reach past its edge, and a frame that would cross the edge is moved
  // inside.
  if (!event->spontaneous() && !isMaximized()) {
    if (LargerThanItsScreen(*this)) {
      PlaceWhollyOnScreen(*this);
      setWindowState(windowState() | Qt::WindowMaximized);
    } else {
      KeepFramedWhollyOnScreen(*this);
    }
  }
  QMainWindow::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (runInProgress_) {
    // The run stops at its next test of the flag; the close follows its end.
    E.CancelRequested = 1;
    closePending_ = true;
    return;
  }
  if (!FormCloseQuery()) return;
  FormClose();
  event->accept();
  QCoreApplication::exit(0);
}

bool TMainForm::FormCloseQuery() {
  for (QWidget* child : MDIChildren()) {
    if (auto* c = dynamic_cast<TMdiChild*>(child); c != nullptr && !c->FormCloseQuery()) return false;
  }
  for (const auto& query : closeQueries_) {
    if (!query()) return false;
  }
  return MessageDlg(QStringLiteral("End the program?"), MsgDlgType::Confirmation, BoxButtons::YesNo) == BoxResult::Yes;
}

void TMainForm::FormClose() { SaveHistory(); }

// The start dialog's method list (0 Gradient, 1 Simplex, 2 Monte Carlo); -1
// while the start dialog has not been shown (its list is filled at showing).
int TMainForm::StartDialogMethodIndex() const {
  return StartCalcDlg != nullptr ? StartCalcDlg->ComboBoxMethod->currentIndex() : -1;
}

void TMainForm::SaveHistory() {
  SetProgramFolder(E);
  // A session that never showed the start dialog chose nothing: the last
  // session's input, report and method stay.
  if (E.HistoryPending != 0) return;
  QByteArray text;
  text += QByteArray::fromStdString(E.SelectedInputFile) + "\r\n";
  text += QByteArray::fromStdString(E.SelectedOutputFile) + "\r\n";
  text += QByteArray::number(StartDialogMethodIndex()) + "\r\n";
  // Whole or not at all, and without a message when it fails.
  WriteWholeFile(QDir(host_.ProgramDir()).filePath(QStringLiteral("Solvarix.INP")), text);
}

void TMainForm::RunEnded() {
  if (!closePending_) return;
  closePending_ = false;
  QTimer::singleShot(0, this, [this] { close(); });
}

RunGuard::RunGuard(TMainForm& form) : form_(form), acquired_(!form.runInProgress_) {
  if (!acquired_) return;
  form_.runInProgress_ = true;
  form_.host_.RestartRefreshes();
}

RunGuard::~RunGuard() {
  if (!acquired_) return;
  form_.host_.ShowLatestLabels();
  form_.runInProgress_ = false;
  form_.RunEnded();
}

bool EnsureCurrentOut(const QString& folder) {
  const QString path = QDir(folder).filePath(QStringLiteral("CURRENT.OUT"));
  const QByteArray native = QFile::encodeName(path);
  if (const int fd = OpenRegularFile(native.toStdString(), O_RDONLY); fd >= 0) {
    ::close(fd);
    return true;
  }
  // Created only where no file of that name exists, so that nothing is emptied.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST;
  static const char line[] = "Start output!\r\n";
  const bool written = ::write(fd, line, sizeof line - 1) == static_cast<ssize_t>(sizeof line - 1);
  if (::close(fd) == 0 && written) return true;
  // A report cut short would be offered as one.
  ::unlink(native.constData());
  return false;
}

QString ExtractFileExt(const QString& fileName) {
  const QString bare = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = bare.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : bare.mid(dot);
}

QString ChangeFileExt(const QString& fileName, const QString& extension) {
  return fileName.left(fileName.size() - ExtractFileExt(fileName).size()) + extension;
}

bool IsReportFileName(const QString& fileName) {
  return ExtractFileExt(fileName).toUpper().left(4) == QLatin1String(".OUT");
}

void SetReportPlotFileNames(Engine& E, const QString& reportFileName) {
  const ReportPlotFiles plot = PlotFilesOf(QFileInfo(reportFileName).fileName().toLocal8Bit().toStdString());
  E.PfpFileName = plot.Pfp;
  E.TtcFileName = plot.Ttc;
  E.RacFileName = plot.Rac;
}

QRect FormPrintRect(const QSize& imageSize, int printerDpi, int screenDpi) {
  auto scaled = [&](int length) {
    return static_cast<int>(std::lround(static_cast<double>(length) * printerDpi / screenDpi));
  };
  return QRect(0, 0, scaled(imageSize.width()), scaled(imageSize.height()));
}

void PrintFormImage(const QImage& image, int screenDpi, QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) throw std::runtime_error("Printing failed: the printer could not be started");
  const QSize logical = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
  painter.drawImage(FormPrintRect(logical, printer.resolution(), screenDpi), image);
  painter.end();
}

}  // namespace svx

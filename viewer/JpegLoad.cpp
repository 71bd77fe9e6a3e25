#include "JpegLoad.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "JpegFile.h"

namespace fotoview {

namespace {

const QString kCaption = QStringLiteral("JPEG Image");
constexpr QSize kStartClientSize(296, 269);
constexpr QPoint kStartPosition(36, 120);

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  if (!arguments.isEmpty()) {
    line.FileName = arguments[0];
    // A caller that quotes the name as one would for a shell hands the quotes on.
    if (line.FileName.size() >= 2 && line.FileName.startsWith('"') && line.FileName.endsWith('"')) {
      line.FileName = line.FileName.mid(1, line.FileName.size() - 2);
    }
  }
  line.JpgMode = arguments.size() >= 2 && arguments[1].toLower() == "jpg";
  return line;
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  resize(picture_.size());
  update();
}

void PictureBox::paintEvent(QPaintEvent* /*event*/) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

TFormJpegImage::TFormJpegImage(ViewerBoxes& boxes, QStringList arguments, QString programFolder, QWidget* parent)
    : QMainWindow(parent),
      boxes_(boxes),
      arguments_(std::move(arguments)),
      programFolder_(std::move(programFolder)),
      dialogFolder_(QDir::currentPath()) {
  setObjectName("FormJpegImage");
  setWindowTitle(kCaption);

  QMenu* fileMenu = menuBar()->addMenu("&File");
  MenuOpen = fileMenu->addAction("Open...");
  MenuOpen->setObjectName("MenuOpen");
  fileMenu->addSeparator();
  MenuExit = fileMenu->addAction("&Exit");
  MenuExit->setObjectName("MenuExit");
  // A command of its own on the menu bar, without a submenu.
  MenuHelp = menuBar()->addAction("&Help");
  MenuHelp->setObjectName("MenuHelp");
  connect(MenuOpen, &QAction::triggered, this, &TFormJpegImage::MenuOpenClick);
  connect(MenuExit, &QAction::triggered, this, &TFormJpegImage::MenuExitClick);
  connect(MenuHelp, &QAction::triggered, this, &TFormJpegImage::MenuHelpClick);

  ClientArea = new QScrollArea(this);
  ClientArea->setObjectName("ClientArea");
  ClientArea->setFrameShape(QFrame::NoFrame);
  ClientArea->setWidgetResizable(false);
  // As small as a small picture: no room is kept for scroll bars that are not shown.
  ClientArea->setMinimumSize(1, 1);
  ClientArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ClientArea->viewport()->setBackgroundRole(QPalette::Window);
  // The window's font; the menu bar keeps the system's menu font.
  QFont font("MS Sans Serif", 8);
  font.setStyleHint(QFont::SansSerif);
  ClientArea->setFont(font);
  ImageJPG = new PictureBox;
  ImageJPG->setObjectName("ImageJPG");
  ClientArea->setWidget(ImageJPG);
  ImageJPG->resize(0, 0);
  setCentralWidget(ClientArea);

  move(kStartPosition);
  SetClientSize(kStartClientSize);
  FormCreate();
}

void TFormJpegImage::FormCreate() {
  CmdLineMode = false;
  Loaded = false;
}

void TFormJpegImage::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the show has finished, so that an error box stands over a visible window.
  QTimer::singleShot(0, this, &TFormJpegImage::FormActivate);
}

void TFormJpegImage::FormActivate() {
  const CommandLine line = ParseCommandLine(arguments_);
  CmdLineMode = line.JpgMode;
  if (!CmdLineMode) return;
  dialogFolder_ = programFolder_;
  if (line.FileName.isEmpty()) return;
  const QString path = QDir(programFolder_).absoluteFilePath(line.FileName);
  // A missing picture leaves the window empty without a message.
  if (!QFileInfo(path).isFile()) return;
  ShowPictureFile(line.FileName, path);
}

void TFormJpegImage::MenuOpenClick() {
  OpenPictureDialog.Title = "Load JPG Image";
  OpenPictureDialog.Filter = "JPG File (*.JPG)";
  OpenPictureDialog.FilterIndex = 1;
  OpenPictureDialog.InitialFolder = dialogFolder_;
  const std::optional<QString> chosen = boxes_.OpenFile(OpenPictureDialog);
  if (!chosen) return;
  dialogFolder_ = QFileInfo(*chosen).absolutePath();
  ShowPictureFile(*chosen, *chosen);
}

void TFormJpegImage::MenuExitClick() { close(); }

void TFormJpegImage::MenuHelpClick() {
  boxes_.ShowMessage({"Information",
                      "Fotoview, the JPEG picture viewer of Solvarix\n"
                      "Written by the Solvarix developers\n"
                      "2026",
                      BoxKind::Information});
}

bool TFormJpegImage::ShowPictureFile(const QString& name, const QString& path) {
  JpegReadResult read = ReadJpegFile(path);
  if (!read.Ok()) {
    boxes_.ShowMessage({kProgramName, read.Error, BoxKind::Error});
    return false;
  }
  Loaded = false;
  Picture = std::move(read.Picture);
  ApplySizeRule(Picture.size());
  ImageJPG->SetPicture(Picture);
  Loaded = true;
  setWindowTitle(kCaption + ";   File: " + name);
  return true;
}

void TFormJpegImage::ApplySizeRule(QSize picture) {
  // The scroll area's bars follow the picture control's size: none when the
  // client area holds the whole picture, ranges over the whole picture otherwise.
  ImageJPG->resize(picture);
  if (picture.width() <= kFitWidth && picture.height() <= kFitHeight) SetClientSize(picture);
  ClientArea->horizontalScrollBar()->setValue(0);
  ClientArea->verticalScrollBar()->setValue(0);
}

void TFormJpegImage::SetClientSize(QSize client) {
  // Never narrower than the menu bar, so that a tiny picture hides no command.
  const int width = std::max(client.width(), menuBar()->sizeHint().width());
  const int menuHeight = menuBar()->heightForWidth(width);
  resize(width, client.height() + (menuHeight > 0 ? menuHeight : menuBar()->sizeHint().height()));
}

}  // namespace fotoview

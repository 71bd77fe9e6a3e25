/*
 * A frameless, always-on-top dialog that reports a fitting run's progress and offers Cancel,
 * drawing its own raised frame and a caption bar that moves the window. The constructor lays out
 * the caption and the client area with its labels and button. It hands the host two setters that
 * write the iteration and the function value into the green labels, and passes itself to
 * SetProgressWindowForBoxes; the destructor withdraws both. ShowFor records the method, and
 * FormShow puts it in the title, which changeEvent copies into the caption. Close requests and
 * Escape are swallowed, and Cancel is passed to the main window.
 */
#include "FitProc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <qdrawutil.h>

#include "Boxes.h"
#include "MDIFrame.h"
#include "QtHost.h"
#include "ScreenPlace.h"

namespace svx {

// Starts as nullptr; nothing in this file assigns it.
TFitForm* FitForm = nullptr;

namespace {

// Sets the size in pixels rather than points, so the text keeps the pixel layout the fixed label
// positions assume; the style hint picks a fallback when the family is missing.
QFont LabelFont(const char* family, QFont::StyleHint hint, int pixels, bool bold) {
  QFont font(QString::fromLatin1(family));
  font.setStyleHint(hint);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Creates a child label with its own object name and text colour at `at`, sized to its text by
// adjustSize; the parent widget owns it.
QLabel* NewLabel(QWidget* parent, const char* name, const char* text, const QFont& font, const QColor& color,
                 const QPoint& at) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->move(at);
  label->adjustSize();
  return label;
}

// The dialog frame's width and the caption's height.
constexpr int kFrame = 3;
constexpr int kCaptionHeight = 18;
// The window's fixed size adds the frame on every side and the caption on top: 258 + 2*3 = 264
// wide by 150 + 2*3 + 18 = 174 high.
constexpr QSize kClientSize(258, 150);

// The caption of the window: its title on the caption colour, and the place
// to move the window by.
class TCaptionBar : public QLabel {
 public:
  explicit TCaptionBar(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Caption"));
    setAutoFillBackground(true);
    setIndent(4);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A caption font as narrow as the platform's, so that the longest
    // caption ("Fitting Procedure SIMPLEX in Progress") fits the width.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(true);
    setFont(font);
    // Starts in the inactive colours; changeEvent switches them whenever activation changes.
    ShowActive(false);
  }

  // The caption's colours, as the window is active or not.
  void ShowActive(bool active) {
    // Takes the application palette's highlight pair for the chosen group, so the bar's colours
    // change with the window's activation.
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    const QPalette own = QApplication::palette();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, own.color(group, QPalette::Highlight));
    colours.setColor(QPalette::WindowText, own.color(group, QPalette::HighlightedText));
    setPalette(colours);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // The window manager moves it where there is one; else it follows the mouse.
    QWindow* handle = window()->windowHandle();
    // startSystemMove hands the drag to the window manager and returns false where it cannot; only
    // then does this bar move the window itself in mouseMoveEvent.
    dragging_ = handle == nullptr || !handle->startSystemMove();
    // The press's offset from the window's top-left corner, kept so that the window follows the
    // cursor without jumping.
    grabOffset_ = event->globalPosition().toPoint() - window()->pos();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // Does nothing unless this bar drives the move and the left button is still held.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    window()->move(event->globalPosition().toPoint() - grabOffset_);
  }

  // Any release ends a manual drag, whichever button it was.
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

 private:
  bool dragging_ = false;
  QPoint grabOffset_;
};

}  // namespace

TFitForm::TFitForm(TMainForm& owner, QtHost& host)
    : QWidget(&owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner), host_(host) {
  setObjectName(QStringLiteral("FitForm"));
  setWindowTitle(QStringLiteral("Fitting Procedure in Progress"));
  setFixedSize(kClientSize + QSize(2 * kFrame, 2 * kFrame + kCaptionHeight));
  // Initial place; showEvent may still shift it so that it lies wholly on the screen.
  move(345, 75);
  Caption = new TCaptionBar(this);
  Caption->setGeometry(kFrame, kFrame, kClientSize.width(), kCaptionHeight);
  // The title was set before the caption existed, so it is copied once here; changeEvent keeps the
  // two in step from then on.
  Caption->setText(windowTitle());
  ClientArea = new QWidget(this);
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  ClientArea->setGeometry(QRect(QPoint(kFrame, kFrame + kCaptionHeight), kClientSize));

  // The form's green text, for the two values.
  const QFont text = LabelFont("MS Sans Serif", QFont::SansSerif, 11, false);
  const QFont value = LabelFont("MS Sans Serif", QFont::SansSerif, 11, true);
  const QFont caption = LabelFont("Times New Roman", QFont::Serif, 13, false);
  const QColor green(0, 128, 0);
  QWidget* client = ClientArea;
  CuptCurIter = NewLabel(client, "CuptCurIter", "Current Iteration:", caption, Qt::black, QPoint(72, 24));
  CurIter = NewLabel(client, "CurIter", "0", value, green, QPoint(184, 26));
  CuptFitFun = NewLabel(client, "CuptFitFun", "Value of Fitted Function:", caption, Qt::black, QPoint(52, 56));
  ValFitFun = NewLabel(client, "ValFitFun", "0", value, green, QPoint(184, 56));
  // The values grow to the client area's edge.
  for (QLabel* label : {CurIter, ValFitFun}) label->resize(client->width() - label->x(), label->height());

  CancelButton = new QPushButton(QStringLiteral("Cancel"), client);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setFont(text);
  CancelButton->setGeometry(94, 96, 75, 25);
  // Cancel acts exactly as the main window's Cancel menu command.
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });

  // The host writes the iteration and function values through these two setters whether or not the
  // window is shown; the destructor hands back an empty set so that the host never calls into
  // deleted labels.
  host_.SetProgressLabels({[this](const QString& t) { CurIter->setText(t); },
                           [this](const QString& t) { ValFitFun->setText(t); }});
  SetProgressWindowForBoxes(this);
}

TFitForm::~TFitForm() {
  host_.SetProgressLabels({});
  SetProgressWindowForBoxes(nullptr);
}

void TFitForm::ShowFor(FitMethod method) {
  method_ = method;
  // show() on a widget that is already visible sends no show event, so the title is updated here
  // directly for the new method.
  if (isVisible()) FormShow();
  show();
  raise();
}

void TFitForm::FormShow() {
  // Before the first ShowFor no method is known, and the title stays as the constructor set it.
  if (!method_) return;
  switch (*method_) {
    case FitMethod::Gradient: setWindowTitle(QStringLiteral("Fitting Procedure GRADIENT in Progress")); break;
    case FitMethod::Simplex: setWindowTitle(QStringLiteral("Fitting Procedure SIMPLEX in Progress")); break;
    case FitMethod::MonteCarlo: setWindowTitle(QStringLiteral("Fitting Procedure M-CARLO in Progress")); break;
  }
}

void TFitForm::CancelClick() { owner_.MenuCancelClick(); }

void TFitForm::showEvent(QShowEvent* event) {
  FormShow();
  // Only shows that the program asks for are moved onto the screen; spontaneous ones from the
  // window system keep their place.
  if (!event->spontaneous()) PlaceWhollyOnScreen(*this);
  QWidget::showEvent(event);
}

// The run and the methods keep using this window: the user cannot close it.
void TFitForm::closeEvent(QCloseEvent* event) { event->ignore(); }

void TFitForm::paintEvent(QPaintEvent* /*event*/) {
  // The dialog frame: a raised edge around the face colour.
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  // The false argument selects the raised edge rather than a sunken one.
  qDrawWinPanel(&painter, rect(), palette(), false);
}

void TFitForm::changeEvent(QEvent* event) {
  // Caption is checked because title and activation changes already arrive during construction,
  // before the bar exists.
  if (Caption != nullptr && event->type() == QEvent::WindowTitleChange) Caption->setText(windowTitle());
  if (Caption != nullptr && event->type() == QEvent::ActivationChange) {
    static_cast<TCaptionBar*>(Caption)->ShowActive(isActiveWindow());
  }
  QWidget::changeEvent(event);
}

void TFitForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape is accepted so that it goes no further; other keys get the default handling, which
    // passes them on to the parent.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace svx

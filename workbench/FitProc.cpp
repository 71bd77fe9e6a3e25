#include "FitProc.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "Boxes.h"
#include "MDIFrame.h"
#include "QtHost.h"

namespace svx {

TFitForm* FitForm = nullptr;

namespace {

QFont LabelFont(const char* family, QFont::StyleHint hint, int pixels, bool bold) {
  QFont font(QString::fromLatin1(family));
  font.setStyleHint(hint);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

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

}  // namespace

TFitForm::TFitForm(TMainForm& owner, QtHost& host)
    : QWidget(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      owner_(owner),
      host_(host) {
  setObjectName(QStringLiteral("FitForm"));
  setWindowTitle(QStringLiteral("Fitting Procedure in Progress"));
  setFixedSize(258, 150);
  move(345, 75);

  // The form's green text, for the two values.
  const QFont text = LabelFont("MS Sans Serif", QFont::SansSerif, 11, false);
  const QFont value = LabelFont("MS Sans Serif", QFont::SansSerif, 11, true);
  const QFont caption = LabelFont("Times New Roman", QFont::Serif, 13, false);
  const QColor green(0, 128, 0);
  CuptCurIter = NewLabel(this, "CuptCurIter", "Current Iteration:", caption, Qt::black, QPoint(72, 24));
  CurIter = NewLabel(this, "CurIter", "0", value, green, QPoint(184, 26));
  CuptFitFun = NewLabel(this, "CuptFitFun", "Value of Fitted Function:", caption, Qt::black, QPoint(52, 56));
  ValFitFun = NewLabel(this, "ValFitFun", "0", value, green, QPoint(184, 56));
  // The values grow to the window's edge.
  for (QLabel* label : {CurIter, ValFitFun}) label->resize(width() - label->x(), label->height());

  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setFont(text);
  CancelButton->setGeometry(94, 96, 75, 25);
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });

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
  if (isVisible()) FormShow();
  show();
  raise();
}

void TFitForm::FormShow() {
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
  QWidget::showEvent(event);
}

// The run and the methods keep using this window: the user cannot close it.
void TFitForm::closeEvent(QCloseEvent* event) { event->ignore(); }

void TFitForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace svx

/*
 * Builds the shared reactant-name dialog at a fixed 328×104 size with a bold navy label and
 * button. The Ok button and Enter in the name field both go to the subclass's BitBtnOkClick. The
 * name field gets the focus when the dialog is shown and again whenever its window is activated.
 * An event filter on the field turns Return and the keypad's Enter into key code 13.
 */
#include "ReactantDialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ExpPlan.h"

namespace svx {

namespace {

// The code the event filter passes for either Enter key; EditReactantNameKeyDown acts on it alone.
constexpr int kEnterKey = 13;

// The form's font at 8 points, bold for the label and the button.
QFont DialogFont(bool bold) {
  QFont f = FormFont();
  f.setPointSize(8);
  f.setBold(bold);
  return f;
}

}  // namespace

TReactantDialog::TReactantDialog(Engine& engine, const char* objectName, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      E(engine) {
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(caption);
  setFont(DialogFont(false));
  setFixedSize(328, 104);

  LabelNameReactant = new QLabel(QStringLiteral("Short Name for Reactant:"), this);
  LabelNameReactant->setObjectName(QStringLiteral("LabelNameReactant"));
  LabelNameReactant->setFont(DialogFont(true));
  LabelNameReactant->setStyleSheet(QStringLiteral("color: navy"));
  LabelNameReactant->setGeometry(40, 24, 160, 16);
  EditReactantName = new QLineEdit(this);
  EditReactantName->setObjectName(QStringLiteral("EditReactantName"));
  EditReactantName->setGeometry(208, 21, 79, 21);
  // Lets eventFilter see the field's key presses before the field handles them.
  EditReactantName->installEventFilter(this);
  BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
  BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
  BitBtnOk->setFont(DialogFont(true));
  BitBtnOk->setStyleSheet(QStringLiteral("color: navy"));
  BitBtnOk->setGeometry(126, 62, 75, 25);
  // Enter is the name field's own key: a default button would add a second reactant.
  BitBtnOk->setAutoDefault(false);
  BitBtnOk->setDefault(false);
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
}

void TReactantDialog::FormActivate() { EditReactantName->setFocus(); }

bool TReactantDialog::EditReactantNameKeyDown(int key) {
  // Any other key returns false, so the filter leaves it to the field.
  if (key != kEnterKey) return false;
  BitBtnOkClick();
  return true;
}

bool TReactantDialog::event(QEvent* event) {
  // Refocuses the field on each activation, then lets the dialog handle the event as usual.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TReactantDialog::showEvent(QShowEvent* event) {
  // The field is the one to type in, also before the window manager activates the dialog.
  FormActivate();
  QDialog::showEvent(event);
}

bool TReactantDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditReactantName && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true stops the Enter key there, so it never reaches the field itself.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && EditReactantNameKeyDown(kEnterKey)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace svx

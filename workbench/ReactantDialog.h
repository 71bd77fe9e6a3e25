// What the New Reactant and Remove Reactant dialogs share: a fixed dialog
// with only a close button that asks for a reactant's short name, and whose
// "Ok" (or Enter in the name field) hands the name to the dialog's check.
// The close button and Esc close it without "Ok".
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace svx {

struct Engine;

class TReactantDialog : public QDialog {
  Q_OBJECT

 public:
  TReactantDialog(Engine& E, const char* objectName, const QString& caption, QWidget* parent);

  QLabel* LabelNameReactant;
  QLineEdit* EditReactantName;
  QPushButton* BitBtnOk;

  void FormActivate();
  // The Enter key (key code 13) acts as "Ok"; true when the key was taken.
  bool EditReactantNameKeyDown(int key);
  // Accepts the dialog when the name passes the dialog's check, else shows why.
  virtual void BitBtnOkClick() = 0;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  Engine& E;
};

}  // namespace svx

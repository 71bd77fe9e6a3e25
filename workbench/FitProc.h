// The progress window `TFitForm`: shown while a run of the main window goes
// on, with the current iteration and the value of the fitted function (which
// the fitting methods write through the host, shown or not) and a Cancel
// button. One instance lives for the whole program; the user can neither
// close nor hide it.
//
// The window has no border icons, with a window manager or without one: it
// draws its own dialog frame and caption (a caption bar to move it by) around
// its client area, and asks the manager for no decoration at all, since a
// manager's title bar would bring its own buttons.
#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace svx {

class QtHost;
class TMainForm;

// The fitting method of a run, as the Method menu chose it.
enum class FitMethod { Gradient, Simplex, MonteCarlo };

class TFitForm : public QWidget {
  Q_OBJECT

 public:
  // Takes over the host's progress labels for as long as it lives.
  TFitForm(TMainForm& owner, QtHost& host);
  ~TFitForm() override;

  // The client area (258 x 150) below the caption; the controls are its children.
  QWidget* ClientArea = nullptr;
  QLabel* Caption = nullptr;  // the window's title, in its own caption bar
  QLabel *CuptCurIter, *CurIter, *CuptFitFun, *ValFitFun;
  QPushButton* CancelButton;

  // Shows the window for a run of `method`; the caption names it.
  void ShowFor(FitMethod method);

  void FormShow();
  void CancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TMainForm& owner_;
  QtHost& host_;
  std::optional<FitMethod> method_;
};

// The progress window of the program (nullptr before it is created and after
// it has gone).
extern TFitForm* FitForm;

}  // namespace svx

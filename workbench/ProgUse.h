// The start screen `TUseProgForm`: the program's picture with a line of
// purpose and the build date, shown at random on the first mouse move over
// the main window.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace svx {

class TUseProgForm : public QDialog {
  Q_OBJECT

 public:
  explicit TUseProgForm(QWidget* parent = nullptr);

  QLabel *ImageLogo, *Label7, *Label2, *Label3, *Label4, *Label6, *Label8, *Label5;
  QPushButton* BitBtnOk;

  // Closes the start screen; the modal showing then ends.
  void BitBtnOkClick();
};

// Created at start-up and kept to the end; this instance is never shown (each
// showing makes a new one).
extern TUseProgForm* UseProgForm;

}  // namespace svx

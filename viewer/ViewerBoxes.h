// The viewer's boxes and dialogs: its error box, its help box and its open
// dialog go through this one interface, so that tests can answer and record them.
#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QLabel;
class QWidget;

namespace fotoview {

enum class BoxKind { Error, Information };

// A modal box with one OK button.
struct BoxRequest {
  QString Caption;
  QString Text;
  BoxKind Kind = BoxKind::Information;
};

// An open dialog for one existing file.
struct OpenDialogRequest {
  QString Title;
  QString Filter;  // Qt's form: "Description (*.EXT)"
  int FilterIndex = 1;  // 1 = the first filter
  QString InitialFolder;
};

class ViewerBoxes {
 public:
  virtual ~ViewerBoxes() = default;

  virtual void ShowMessage(const BoxRequest& request) = 0;
  // The chosen file's full path; nothing when the dialog was cancelled.
  virtual std::optional<QString> OpenFile(const OpenDialogRequest& request) = 0;
};

// The boxes over Qt, owned by the viewer's window once it exists.
class QtViewerBoxes : public ViewerBoxes {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void ShowMessage(const BoxRequest& request) override;
  std::optional<QString> OpenFile(const OpenDialogRequest& request) override;

 private:
  QWidget* owner_ = nullptr;
};

// The open dialog with a preview of the JPEG picture under the cursor.
void PreparePictureDialog(QFileDialog& dialog, const OpenDialogRequest& request);

// Shows a reduced copy of the picture in `preview`, or nothing when the path
// is not a regular file holding a JPEG picture.
void UpdatePicturePreview(QLabel& preview, const QString& path);

}  // namespace fotoview

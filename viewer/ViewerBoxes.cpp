/*
 * Qt versions of the viewer's message box and open dialog, with a picture preview inside that
 * dialog. OpenFile builds a dialog owned by owner_ and lets PreparePictureDialog set its title,
 * filters, start folder and preview label. It returns the first selected file. The preview follows
 * the dialog's current item and decodes it through ReadJpegFile, scaled into the label.
 */
#include "ViewerBoxes.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>

#include "JpegFile.h"

namespace fotoview {

namespace {

constexpr int kPreviewSide = 160;

}  // namespace

void QtViewerBoxes::ShowMessage(const BoxRequest& request) {
  QMessageBox box(request.Kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                  request.Caption, request.Text, QMessageBox::Ok, owner_);
  box.exec();
}

std::optional<QString> QtViewerBoxes::OpenFile(const OpenDialogRequest& request) {
  QFileDialog dialog(owner_);
  PreparePictureDialog(dialog, request);
  // A cancel and an empty selection both give nullopt, and the caller then does nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void PreparePictureDialog(QFileDialog& dialog, const OpenDialogRequest& request) {
  // Qt's own dialog: a native one has no room for the preview.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(request.Title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = request.Filter.split(";;");
  dialog.setNameFilters(filters);
  // FilterIndex counts from 1. With one filter and index 1, filters[0] is selected; an index of 0
  // or one that is too large keeps the dialog's default.
  const int index = request.FilterIndex - 1;
  if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  if (!request.InitialFolder.isEmpty()) dialog.setDirectory(request.InitialFolder);

  auto* preview = new QLabel(&dialog);
  preview->setObjectName("PicturePreview");
  preview->setFixedSize(kPreviewSide, kPreviewSide);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    // The preview goes in a new column to the right of the layout and spans all its rows.
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    // The preview's room comes on top of the list's, whose columns would be cut otherwise.
    dialog.resize(dialog.sizeHint() + QSize(kPreviewSide, 0));
  }
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                   [preview](const QString& path) { UpdatePicturePreview(*preview, path); });
}

void UpdatePicturePreview(QLabel& preview, const QString& path) {
  // Each change of item decodes the file again, fitted into the label's content area. A folder or
  // a non-JPEG file clears the preview.
  const JpegReadResult read = ReadJpegFile(path, preview.contentsRect().size());
  if (read.Ok()) {
    preview.setPixmap(QPixmap::fromImage(read.Picture));
  } else {
    preview.clear();
  }
}

}  // namespace fotoview

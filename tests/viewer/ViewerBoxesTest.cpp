// The open dialog as the viewer prepares it, with its picture preview.
#include <QFileDialog>
#include <QLabel>

#include "ViewerBoxes.h"
#include "ViewerTestSupport.h"

namespace fotoview {
namespace {

using test::WriteJpeg;
using test::WritePng;

// Used for its temporary folder only; no viewer window is started here.
class PictureDialogTest : public test::ViewerTest {};

TEST_F(PictureDialogTest, TitleFilterAndFolderComeFromTheRequest) {
  QFileDialog dialog;
  // The request's fields are title, filter, one-based filter index and starting folder. The dialog
  // opens one existing file and carries a preview label named "PicturePreview".
  PreparePictureDialog(dialog, {"Load JPG Image", "JPG File (*.JPG)", 1, dir_.path()});
  EXPECT_EQ(dialog.windowTitle(), "Load JPG Image");
  EXPECT_EQ(dialog.nameFilters(), QStringList{"JPG File (*.JPG)"});
  EXPECT_EQ(dialog.selectedNameFilter(), "JPG File (*.JPG)");
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.directory().absolutePath(), dir_.path());
  EXPECT_NE(dialog.findChild<QLabel*>("PicturePreview"), nullptr);
}

TEST_F(PictureDialogTest, FilterIndexChoosesAmongSeveralFilters) {
  QFileDialog dialog;
  // Index 2 picks the second of the ";;"-separated filters; the folder is left empty.
  PreparePictureDialog(dialog, {"Title", "First (*.A);;Second (*.B)", 2, {}});
  EXPECT_EQ(dialog.selectedNameFilter(), "Second (*.B)");
}

TEST_F(PictureDialogTest, PreviewShowsJpegPicturesOnly) {
  QFileDialog dialog;
  PreparePictureDialog(dialog, {"Load JPG Image", "JPG File (*.JPG)", 1, dir_.path()});
  QLabel* preview = dialog.findChild<QLabel*>("PicturePreview");
  ASSERT_NE(preview, nullptr);
  // The space the preview can fill.
  const QSize room = preview->contentsRect().size();

  // A picture four times as wide as the room, at the room's height, is scaled to fit with its
  // shape kept. For example, with a 160 x 120 room the picture is 640 x 120 and the preview 160 x
  // 30.
  WriteJpeg(file("wide.JPG"), QSize(room.width() * 4, room.height()));
  emit dialog.currentChanged(file("wide.JPG"));
  ASSERT_FALSE(preview->pixmap().isNull());
  EXPECT_EQ(preview->pixmap().size(), QSize(room.width(), room.height() / 4));

  WritePng(file("png.JPG"), QSize(50, 50));
  emit dialog.currentChanged(file("png.JPG"));
  // PNG content clears the preview despite its .JPG name, and so does a folder.
  EXPECT_TRUE(preview->pixmap().isNull());

  emit dialog.currentChanged(dir_.path());
  EXPECT_TRUE(preview->pixmap().isNull());
}

}  // namespace
}  // namespace fotoview

/*
 * Starts Qt, builds the viewer window over the Qt boxes from the arguments after the program name
 * and the program's folder, and runs until quit.
 */
#include "ViewerMain.h"

#include <QApplication>

#include "JpegLoad.h"
#include "ViewerBoxes.h"

namespace fotoview {

int ViewerMain(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(kProgramName);
  QtViewerBoxes boxes;
  TFormJpegImage FormJpegImage(boxes, QApplication::arguments().mid(1), QApplication::applicationDirPath());
  boxes.SetOwner(&FormJpegImage);
  FormJpegImage.show();
  return QApplication::exec();
}

}  // namespace fotoview

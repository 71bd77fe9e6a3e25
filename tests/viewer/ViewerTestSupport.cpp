/*
 * Implements the test support. RecordingBoxes logs every message and open-dialog request, and
 * answers dialogs from a queue the test fills beforehand. The writers make JPEG, PNG or raw-byte
 * files in the test's temporary folder. Settle drains queued events between steps. ViewerTest
 * starts windows that see that folder as the program folder, and main runs every test headless at
 * scale 1.
 */
#include "ViewerTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QScrollArea>

namespace fotoview::test {

std::optional<QString> RecordingBoxes::OpenFile(const OpenDialogRequest& request) {
  // The request is recorded before the answer is taken, so Dialogs holds it even when no answer
  // was prepared.
  Dialogs.push_back(request);
  if (OpenAnswers.empty()) {
    // A missing answer fails the test but still returns "no choice", so the viewer acts as if the
    // dialog had been cancelled.
    ADD_FAILURE() << "unexpected open dialog \"" << Printable(request.Title) << "\"";
    return std::nullopt;
  }
  const QString answer = OpenAnswers.front();
  OpenAnswers.pop_front();
  // The kCancel marker is reported as no choice; any other answer is passed on as the chosen path.
  if (answer == kCancel) return std::nullopt;
  return answer;
}

QImage TwoColourPicture(QSize size, QColor left, QColor right) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(left);
  if (right.isValid()) {
    QPainter painter(&picture);
    // The right half starts at width / 2 and covers the rest. For example, a width of 201 gives
    // 100 left columns and 101 right ones.
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
  }
  return picture;
}

void WriteJpeg(const QString& path, const QImage& picture) {
  QImageWriter writer(path, "jpeg");
  // Fixed quality, so that Near's tolerance holds for the colours read back.
  writer.setQuality(90);
  EXPECT_TRUE(writer.write(picture)) << Printable(path) << ": " << Printable(writer.errorString());
}

void WriteJpeg(const QString& path, QSize size, QColor colour) { WriteJpeg(path, TwoColourPicture(size, colour)); }

void WritePng(const QString& path, QSize size) {
  QImageWriter writer(path, "png");
  EXPECT_TRUE(writer.write(TwoColourPicture(size, Qt::magenta))) << Printable(path);
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << Printable(path);
  // The whole byte array must be written; an ASSERT here returns only from this helper.
  ASSERT_EQ(out.write(bytes), bytes.size());
}

// Compares red, green and blue only; alpha is ignored.
bool Near(QColor actual, QColor expected, int tolerance) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

void Settle() {
  // Three rounds, so that events posted while earlier ones are handled also run.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

std::string Printable(const QString& text) { return text.toStdString(); }

ViewerTest::ViewerTest() { EXPECT_TRUE(dir_.isValid()); }

std::unique_ptr<TFormJpegImage> ViewerTest::StartViewer(const QStringList& arguments) {
  // The window gets the recording boxes, the arguments and the temporary folder as the program
  // folder. It is shown and settled so that its first showing has run.
  auto window = std::make_unique<TFormJpegImage>(boxes_, arguments, dir_.path());
  window->show();
  Settle();
  return window;
}

bool ViewerTest::ShowNewPicture(TFormJpegImage& window, const QString& name, QSize size) {
  const QString path = file(name);
  WriteJpeg(path, size);
  // The result tells whether the window accepted the picture; Settle then lets its resizing
  // finish.
  const bool shown = window.ShowPictureFile(path, path);
  Settle();
  return shown;
}

QSize ViewerTest::ClientSize(const TFormJpegImage& window) { return window.clientArea()->size(); }

}  // namespace fotoview::test

int main(int argc, char** argv) {
  // Headless and at one device pixel per pixel, so that sizes are exact.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Both variables must be set before QApplication reads them at construction.
  qputenv("QT_SCALE_FACTOR", "1");
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest runs first and removes its own flags from argc and argv before QApplication
  // sees them.
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

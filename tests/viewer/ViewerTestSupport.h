// The viewer's test fixtures: boxes that record every request and answer the
// open dialog from prepared answers, a temporary program folder, and picture
// files made on the spot.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JpegLoad.h"
#include "ViewerBoxes.h"

namespace fotoview::test {

// The answer of an open dialog that was cancelled.
inline const QString kCancel;

class RecordingBoxes : public ViewerBoxes {
 public:
  void ShowMessage(const BoxRequest& request) override { Messages.push_back(request); }
  // An open dialog that the test did not prepare an answer for fails the test.
  std::optional<QString> OpenFile(const OpenDialogRequest& request) override;

  std::vector<BoxRequest> Messages;
  std::vector<OpenDialogRequest> Dialogs;
  std::deque<QString> OpenAnswers;  // chosen paths, or kCancel
};

// A picture of one colour, or of two when `right` is valid (left and right half).
QImage TwoColourPicture(QSize size, QColor left, QColor right = QColor());

// Writers of picture files; each fails the test when the file cannot be written.
void WriteJpeg(const QString& path, const QImage& picture);
void WriteJpeg(const QString& path, QSize size, QColor colour = Qt::darkCyan);
void WritePng(const QString& path, QSize size);
void WriteBytes(const QString& path, const QByteArray& bytes);

// True when two colours differ by at most `tolerance` in each channel (JPEG is lossy).
bool Near(QColor actual, QColor expected, int tolerance = 24);

// Lets queued calls and posted events run, as the event loop would between two user actions.
void Settle();

std::string Printable(const QString& text);

// Every test gets its own program folder and boxes; windows see that folder as
// the viewer's own.
class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest();
  QString file(const QString& name) const { return dir_.filePath(name); }
  // A shown window started with `arguments`, after its first showing has run.
  std::unique_ptr<TFormJpegImage> StartViewer(const QStringList& arguments = {});
  // Writes a JPEG picture of `size` into the program folder and shows it in the window.
  bool ShowNewPicture(TFormJpegImage& window, const QString& name, QSize size);
  // The size of the window's client area (below the menu bar).
  static QSize ClientSize(const TFormJpegImage& window);

  QTemporaryDir dir_;
  RecordingBoxes boxes_;
};

}  // namespace fotoview::test

// GoogleTest prints QStrings readably.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }
inline void PrintTo(const QPoint& point, std::ostream* out) { *out << point.x() << ", " << point.y(); }
QT_END_NAMESPACE

/*
 * Tests the main form's Save as Image and Load Image commands. PicturesTest adds painted MDI
 * children whose halves differ in colour and answers the recorded dialog boxes in advance through
 * boxes_, and its RecordingLauncher member keeps any program from really starting. A saved file is
 * checked twice: its JPEG markers are walked up to the first scan to read the frame and
 * quantisation data, and the picture is decoded to compare sampled colours within a tolerance.
 * Load tests put an executable viewer script in the program's folder and compare the command line
 * the launcher receives. Each answer must be queued before the command is triggered, in the order
 * the boxes appear.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "Application.h"
#include "ImageFiles.h"
#include "MDIFrame.h"
#include "SmallFileSystem.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

// A launcher that records what it is asked to start and starts nothing.
class RecordingLauncher : public ProgramLauncher {
 public:
  // The constructor installs the recorder through ProgramLauncher::Install, and the destructor
  // installs nullptr, so recording lasts as long as the object does.
  RecordingLauncher() { ProgramLauncher::Install(this); }
  ~RecordingLauncher() override { ProgramLauncher::Install(nullptr); }
  void StartDetached(const QString& program, const QStringList& arguments) override {
    // Each call stores one list with the program first, so a test can compare a whole command line
    // with one equality.
    Started.push_back(QStringList{program} + arguments);
  }
  std::vector<QStringList> Started;  // the program, then its arguments
};

// A child form of a fixed client size, its left half one colour and its right
// half another, so that a picture shows which way round it was taken.
class PaintedChild : public QWidget {
 public:
  // setFixedSize pins the widget, so the saved picture's size can be compared with the requested
  // size.
  PaintedChild(QSize size, QColor left, QColor right) : left_(left), right_(right) { setFixedSize(size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, width() / 2, height(), left_);
    // The right half takes width() - width() / 2 so that no column is left unpainted on odd
    // widths: at 17 wide the left half is 8 columns and the right half 9.
    p.fillRect(width() / 2, 0, width() - width() / 2, height(), right_);
  }

 private:
  QColor left_, right_;
};

// Each pair of these colours differs by far more than the tolerance of Near in at least one
// channel, so sampling still tells them apart after lossy compression.
const QColor kRed(200, 30, 30), kBlue(30, 60, 200), kGreen(40, 170, 60);

// What a JPEG file says of itself up to its first scan, read marker by marker.
struct JpegHeader {
  bool Valid = false;               // starts with SOI and reaches a scan
  std::vector<int> FrameMarkers;    // every SOFn seen (0xC0 baseline, 0xC2 progressive, ...)
  int Precision = 0, Height = 0, Width = 0, Components = 0;
  std::vector<int> LuminanceTable;  // quantisation table 0, in the file's (zigzag) order
};

// Walks the segments in order: each is 0xFF, a marker byte, then a big-endian length that counts
// its own two bytes but not the marker, so the next segment starts at i + 2 + length. The result
// is Valid only on reaching the start of scan (0xDA); a missing SOI, a segment not starting with
// 0xFF, or data that ends first all return it not valid.
JpegHeader ReadJpegHeader(const QByteArray& data) {
  JpegHeader h;
  // Reads past the end give 0 instead of going out of range, so a truncated file ends at the 0xFF
  // test or the loop bound.
  auto byte = [&](qsizetype i) { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0; };
  if (byte(0) != 0xFF || byte(1) != 0xD8) return h;
  qsizetype i = 2;
  while (i + 4 <= data.size()) {
    if (byte(i) != 0xFF) return h;
    const int marker = byte(i + 1);
    const int length = byte(i + 2) << 8 | byte(i + 3);
    const qsizetype body = i + 4;
    if (marker == 0xDA) {
      h.Valid = true;
      return h;
    }
    // SOFn markers span 0xC0 to 0xCF, but 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
    // (arithmetic conditioning) in that range are not frames.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      h.FrameMarkers.push_back(marker);
      // The frame header holds the precision byte, then height and width as 16-bit big-endian
      // values, then the component count; a width of 301 is stored as 0x01 0x2D.
      h.Precision = byte(body);
      h.Height = byte(body + 1) << 8 | byte(body + 2);
      h.Width = byte(body + 3) << 8 | byte(body + 4);
      h.Components = byte(body + 5);
    }
    if (marker == 0xDB) {
      // Tables of 8-bit values, each after its precision and number.
      for (qsizetype t = body; t + 65 <= i + 2 + length; t += 65) {
        // A table qualifies only if its high nibble (precision) and low nibble (table number) are
        // both 0; its 64 values are appended in file order.
        if ((byte(t) & 0x0F) != 0 || (byte(t) >> 4) != 0) continue;
        for (int k = 1; k <= 64; ++k) h.LuminanceTable.push_back(byte(t + k));
      }
    }
    i += 2 + length;
  }
  return h;
}

// An unreadable file gives an empty array, which ReadJpegHeader reports as not valid because byte
// 0 reads as 0.
QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reader is forced to the jpeg plugin with autodetection off, so a file that is not a JPEG
// yields a null image instead of being decoded as another format.
QImage Decode(const QString& path) {
  QImageReader reader(path, "jpeg");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// JPEG is lossy: a flat colour comes back within a few steps per channel.
bool Near(QColor actual, QColor expected, int tolerance = 12) {
  // Each channel is compared on its own: (195, 35, 28) passes for kRed (200, 30, 30) at the
  // default tolerance of 12.
  return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QStringList FolderEntries(const QString& folder) {
  // Hidden entries are listed too, sorted by name, so any leftover temporary file, even one whose
  // name starts with a dot, changes the list.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Builds on FrameTest, which provides the form, the scripted boxes_, the temporary folder dir_ and
// the Path and WriteFile helpers used here.
class PicturesTest : public FrameTest {
 protected:
  PaintedChild* AddChild(QSize size, QColor left, QColor right) {
    auto* child = new PaintedChild(size, left, right);
    Form().AddMdiChild(child);
    return child;
  }
  // A stand-in for the viewer in the program's folder.
  void PutViewer(const QString& folder, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner |
                                                                        QFile::ExeOwner) {
    // The viewer is always put under the same name; the "#!/bin/sh" body makes it a runnable
    // script, and passing permissions without ExeOwner gives the non-executable case.
    const QString path = QDir(folder).filePath(QStringLiteral("Fotoview"));
    WriteFile(path.toStdString(), "#!/bin/sh\n");
    QFile::setPermissions(path, permissions);
  }
  QString Folder() const { return QString::fromStdString(dir_.path().string()); }

  // As a fixture member, the recorder is installed before each test body runs and removed after
  // it.
  RecordingLauncher launcher_;
};

// Save as Image.

TEST_F(PicturesTest, SaveWithoutAChildShowsNoDialogAndSavesNothing) {
  TMainForm& f = Form();
  const QStringList before = FolderEntries(Folder());
  // Trigger goes through the named menu action instead of calling the slot, so the action's wiring
  // is tested as well; with no child the command returns before any dialog.
  Trigger(&f, QStringLiteral("MenuSaveasImage"));
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(FolderEntries(Folder()), before);
}

TEST_F(PicturesTest, TheSaveDialogProposesTheReportsNameAsJpgAndACancelSavesNothing) {
  AddChild({120, 80}, kRed, kBlue);
  const QStringList before = FolderEntries(Folder());
  // The answer is queued first; the dialog then records every parameter it was opened with.
  boxes_.AnswerCancel(BoxKind::SaveFile);
  Trigger(&Form(), QStringLiteral("MenuSaveasImage"));
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  const RecordedBox& r = boxes_.Asked[0];
  EXPECT_EQ(r.Kind, BoxKind::SaveFile);
  EXPECT_EQ(r.Caption, QStringLiteral("Save Image"));
  EXPECT_EQ(r.Filter, QStringLiteral("JPG File (*.JPG)|*.JPG"));
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_EQ(r.FileName, QStringLiteral("CURRENT.JPG"));
  EXPECT_EQ(r.InitialDir, Folder());
  EXPECT_EQ(r.DefaultExt, QStringLiteral("JPG")) << "a name typed bare must pass Load Image's test";
  EXPECT_FALSE(r.OverwritePrompt) << "the command asks its own question";
  EXPECT_EQ(FolderEntries(Folder()), before);
}

TEST_F(PicturesTest, TheProposedNameIsTheSelectedReportsAsJpg) {
  AddChild({40, 30}, kRed, kBlue);
  // The proposed name comes from the selected output file; only the text after the last dot is
  // replaced, so RUN.1.OUT becomes RUN.1.JPG.
  E.SelectedOutputFile = "RUN.1.OUT";
  boxes_.AnswerCancel(BoxKind::SaveFile);
  Form().MenuSaveasImageClick();
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].FileName, QStringLiteral("RUN.1.JPG")) << "only the last extension goes";
}

TEST_F(PicturesTest, TheSavedPictureIsABaselineColourJpegOfTheChildsClientArea) {
  // Sizes that are no multiple of the JPEG blocks, and a plain grey window,
  // which is still written in colour.
  struct Case {
    QSize size;
    QColor left, right;
  };
  // 301 x 203 and 17 x 9 fill no whole number of 8-pixel blocks; the grey case has equal halves
  // but must still be written with three components.
  const Case cases[] = {{{301, 203}, kRed, kBlue}, {{17, 9}, kGreen, kBlue}, {{64, 48}, Qt::lightGray, Qt::lightGray}};
  int n = 0;
  for (const Case& c : cases) {
    // The trace index is taken before n++ in the file name, so a failure names the same n as
    // picture<n>.JPG.
    SCOPED_TRACE(n);
    PaintedChild* child = AddChild(c.size, c.left, c.right);
    ASSERT_EQ(child->size(), c.size);
    const QString path = Path(QStringLiteral("picture%1.JPG").arg(n++));
    boxes_.AnswerSave(path);
    Trigger(&Form(), QStringLiteral("MenuSaveasImage"));

    const JpegHeader h = ReadJpegHeader(FileBytes(path));
    ASSERT_TRUE(h.Valid);
    // Exactly one frame marker must appear, and it must be SOF0; a progressive file would show
    // 0xC2.
    EXPECT_EQ(h.FrameMarkers, std::vector<int>{0xC0}) << "one baseline frame (SOF0)";
    EXPECT_EQ(h.Precision, 8);
    EXPECT_EQ(h.Width, c.size.width());
    EXPECT_EQ(h.Height, c.size.height());
    EXPECT_EQ(h.Components, 3);
    // Quality 80 scales the standard luminance table (16 11 12 ... in zigzag
    // order) to (v * 40 + 50) / 100 with integer division: 6 4 5.
    ASSERT_GE(h.LuminanceTable.size(), 3u);
    EXPECT_EQ(std::vector<int>(h.LuminanceTable.begin(), h.LuminanceTable.begin() + 3), (std::vector<int>{6, 4, 5}));

    const QImage back = Decode(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), c.size);
    const int y = c.size.height() / 2;
    // Samples sit at a quarter and three quarters of the width on the middle row, away from the
    // colour boundary where compression blurs: for 301 x 203 that is x 75 and 225 at y 101.
    EXPECT_TRUE(Near(back.pixelColor(c.size.width() / 4, y), c.left)) << back.pixelColor(c.size.width() / 4, y).name().toStdString();
    EXPECT_TRUE(Near(back.pixelColor(c.size.width() * 3 / 4, y), c.right))
        << back.pixelColor(c.size.width() * 3 / 4, y).name().toStdString();
  }
  // No case may show a message box text.
  EXPECT_TRUE(boxes_.Texts().isEmpty());
}

TEST_F(PicturesTest, ThePictureIsOfTheChildActiveWhenTheCommandWasChosen) {
  PaintedChild* red = AddChild({60, 40}, kRed, kRed);
  AddChild({60, 40}, kBlue, kBlue);
  TMainForm& f = Form();
  // The child added last is the active one, so the red child is activated explicitly.
  f.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(red->parentWidget()));
  ASSERT_EQ(f.ActiveMDIChild(), red);
  const QString path = Path(QStringLiteral("red.JPG"));
  // While the dialog is up, the other child comes to the top and the red one closes.
  boxes_.AnswerSave(path, 1, [&] {
    f.SBNextChild();
    red->parentWidget()->close();
  });
  f.MenuSaveasImageClick();
  const QImage back = Decode(path);
  ASSERT_EQ(back.size(), QSize(60, 40));
  EXPECT_TRUE(Near(back.pixelColor(30, 20), kRed));
}

TEST_F(PicturesTest, AnExistingFileIsReplacedOnlyWhenTheQuestionIsAnsweredYes) {
  AddChild({50, 30}, kRed, kBlue);
  const QString path = Path(QStringLiteral("old.JPG"));
  // No and Cancel must keep the old bytes; only Yes replaces them.
  const std::pair<BoxResult, bool> answers[] = {
      {BoxResult::No, false}, {BoxResult::Cancel, false}, {BoxResult::Yes, true}};
  for (const auto& [answer, replaced] : answers) {
    SCOPED_TRACE(static_cast<int>(answer));
    // The old file is written again each round, so every answer meets an existing file.
    WriteFile(path.toStdString(), "the old picture");
    boxes_.Asked.clear();
    boxes_.AnswerSave(path);
    // The second answer is for the Confirm question, which comes after the save dialog.
    boxes_.Answer(answer);
    Form().MenuSaveasImageClick();
    ASSERT_EQ(boxes_.Asked.size(), 2u);
    const RecordedBox& q = boxes_.Asked[1];
    EXPECT_EQ(q.Text, QStringLiteral("OK to overwrite ") + path);
    EXPECT_EQ(q.Caption, QStringLiteral("Confirm"));
    EXPECT_EQ(q.Icon, BoxIcon::Question);
    EXPECT_EQ(q.Buttons, BoxButtons::YesNoCancel);
    if (replaced) {
      // A replaced file is recognised by the JPEG header's width of 50.
      EXPECT_EQ(ReadJpegHeader(FileBytes(path)).Width, 50);
    } else {
      EXPECT_EQ(ReadFile(path.toStdString()), "the old picture");
    }
  }
  EXPECT_EQ(FolderEntries(Folder()), QStringList({"CURRENT.OUT", "old.JPG"})) << "no temporary file stays";
}

TEST_F(PicturesTest, ANewFileIsSavedWithoutAQuestion) {
  AddChild({50, 30}, kRed, kBlue);
  const QString path = Path(QStringLiteral("new.JPG"));
  boxes_.AnswerSave(path);
  Form().MenuSaveasImageClick();
  EXPECT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(ReadJpegHeader(FileBytes(path)).Width, 50);
}

TEST_F(PicturesTest, AFailedSaveShowsTheDefaultErrorBoxNamingTheFile) {
  // A folder of the picture's name is no file to ask about, and cannot be written.
  const QString folder = Path(QStringLiteral("taken.JPG"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString missing = Path(QStringLiteral("no such folder/pic.JPG"));
  AddChild({50, 30}, kRed, kBlue);
  const std::pair<QString, const char*> cases[] = {{folder, "Is a directory"}, {missing, "No such file or directory"}};
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path.toStdString());
    boxes_.Asked.clear();
    boxes_.AnswerSave(path);
    // Ok dismisses the error box that follows the save dialog.
    boxes_.Answer(BoxResult::Ok);
    Form().MenuSaveasImageClick();
    ASSERT_EQ(boxes_.Asked.size(), 2u);
    const RecordedBox& box = boxes_.Asked[1];
    EXPECT_EQ(box.Caption, ApplicationTitle());
    EXPECT_EQ(box.Icon, BoxIcon::Error);
    EXPECT_EQ(box.Text, QStringLiteral("Cannot create file '") + path + "' (" + reason + ").");
  }
  // The failed saves leave the folder in place and create no file.
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(PicturesTest, ASaveThatTheDiskRefusesNamesTheReasonAndKeepsTheOldPicture) {
  SmallFileSystem disk(dir_.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  AddChild({50, 30}, kRed, kBlue);
  const QString path = Path(QStringLiteral("old.JPG"));
  WriteFile(path.toStdString(), "the old picture");
  // The refusals accumulate: the second round makes the disk read-only while it is still full from
  // the first.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"No space left on device", [&] { disk.Fill(0); }}, {"Read-only file system", [&] { disk.MakeReadOnly(); }}};
  for (const auto& [reason, refuse] : cases) {
    SCOPED_TRACE(reason);
    refuse();
    boxes_.Asked.clear();
    boxes_.AnswerSave(path);
    boxes_.Answer(BoxResult::Yes);
    boxes_.Answer(BoxResult::Ok);
    Form().MenuSaveasImageClick();
    // Three boxes in order: the save dialog, the overwrite question answered Yes, and the error
    // box answered Ok.
    ASSERT_EQ(boxes_.Asked.size(), 3u);
    EXPECT_EQ(boxes_.Asked[2].Text, QStringLiteral("Cannot create file '") + path + "' (" + reason + ").");
    EXPECT_EQ(boxes_.Asked[2].Icon, BoxIcon::Error);
    EXPECT_EQ(ReadFile(path.toStdString()), "the old picture");
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"CURRENT.OUT", "old.JPG"})) << "no temporary file stays";
  }
}

TEST_F(PicturesTest, AMinimisedChildShowsNothingToSaveAndTheErrorBoxSaysSo) {
  // A bare, minimised child has nothing to show, so saving fails; only the message prefix is
  // checked, since the reason text is not fixed here.
  auto* child = new QWidget;
  QMdiSubWindow* sub = Form().AddMdiChild(child);
  sub->resize(300, 200);
  sub->showMinimized();
  ASSERT_EQ(Form().ActiveMDIChild(), child);
  const QString path = Path(QStringLiteral("minimised.JPG"));
  boxes_.AnswerSave(path);
  boxes_.Answer(BoxResult::Ok);
  Form().MenuSaveasImageClick();
  ASSERT_EQ(boxes_.Texts().size(), 1);
  EXPECT_TRUE(boxes_.Texts()[0].startsWith(QStringLiteral("Cannot create file '") + path + "' (")) << boxes_.Texts()[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SaveJpegPicture, AWriterFailureKeepsTheOldFileAndNamesTheFile) {
  TempDir dir;
  const QString path = QString::fromStdString(dir.file("keep.JPG"));
  WriteFile(path.toStdString(), "the old picture");
  try {
    // The function is called directly with a null image; it must throw a runtime_error whose text
    // starts like the error box, and it must leave the existing file and no other entry in the
    // folder.
    SaveJpegPicture(QImage(), path);  // the writer refuses an empty picture
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString::fromLocal8Bit(e.what()).startsWith(QStringLiteral("Cannot create file '") + path + "' ("))
        << e.what();
  }
  EXPECT_EQ(ReadFile(path.toStdString()), "the old picture");
  EXPECT_EQ(FolderEntries(QString::fromStdString(dir.path().string())), QStringList{"keep.JPG"});
}

TEST(ChangeFileExt, ReplacesOrAppendsTheExtension) {
  // Only a dot in the last path component counts: "/x.y/NAME" gets the extension appended, a
  // trailing dot is replaced, and an empty name becomes just ".JPG".
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"CURRENT.OUT", ".JPG", "CURRENT.JPG"}, {"A.B.OUT", ".JPG", "A.B.JPG"},       {"NAME", ".JPG", "NAME.JPG"},
      {"/x.y/NAME", ".JPG", "/x.y/NAME.JPG"}, {"/x.y/N.out", ".JPG", "/x.y/N.JPG"}, {"trail.", ".JPG", "trail.JPG"},
      {"", ".JPG", ".JPG"},
  };
  for (const auto& [name, ext, expected] : cases) {
    EXPECT_EQ(ChangeFileExt(QString::fromLatin1(name), QString::fromLatin1(ext)), QString::fromLatin1(expected)) << name;
  }
}

// Load Image.

TEST_F(PicturesTest, TheLoadDialogAndACancelStartsNothing) {
  // The viewer is present, so the cancel is the only reason nothing starts.
  PutViewer(Folder());
  boxes_.AnswerCancel(BoxKind::OpenFile);
  Trigger(&Form(), QStringLiteral("MenuLoadImage"));
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  const RecordedBox& r = boxes_.Asked[0];
  EXPECT_EQ(r.Kind, BoxKind::OpenFile);
  EXPECT_EQ(r.Caption, QStringLiteral("Load JPG Image"));
  EXPECT_EQ(r.Filter, QStringLiteral("JPG File (*.JPG)|*.JPG"));
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_EQ(r.InitialDir, Folder());
  EXPECT_TRUE(launcher_.Started.empty());
}

TEST_F(PicturesTest, TheViewerOfTheProgramsFolderStartsOnAJpgFileOnly) {
  const QString pictures = Path(QStringLiteral("pictures"));
  ASSERT_TRUE(QDir().mkdir(pictures));
  // A folder named folder.jpg supplies the case of a matching name that is not a regular file.
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("folder.jpg"))));
  // The names cover lower and upper case, extensions longer than JPG, other formats, no extension,
  // quotes and spaces, and a leading dash.
  for (const char* name : {"small.jpg", "BIG.JPG", "x.JPGX", "x.jpeg", "x.png", "noext", "a \"b\" 'c' d.JPG",
                           "-dash.jpg"}) {
    WriteFile(QDir(pictures).filePath(QString::fromLatin1(name)).toStdString(), "picture bytes");
  }
  WriteFile(file("here.jpg"), "picture bytes");
  PutViewer(Folder());
  const QString viewer = Path(QStringLiteral("Fotoview"));

  struct Case {
    QString chosen;
    QString started;  // the absolute picture path passed, empty when nothing starts
  };
  const QString in = pictures + QLatin1Char('/');
  const Case cases[] = {
      {in + "small.jpg", in + "small.jpg"},  // the extension is upper-cased for the test
      {in + "BIG.JPG", in + "BIG.JPG"},
      {in + "x.JPGX", in + "x.JPGX"},  // cut to four characters
      {in + "a \"b\" 'c' d.JPG", in + "a \"b\" 'c' d.JPG"},  // handed on as it stands
      {in + "-dash.jpg", in + "-dash.jpg"},
      {"here.jpg", Path("here.jpg")},  // a relative answer is made absolute
      {in + "x.jpeg", {}},
      {in + "x.png", {}},
      {in + "noext", {}},
      {in + "gone.jpg", {}},           // missing
      {Path("folder.jpg"), {}},        // not a regular file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    // The recording is cleared every round, so each case sees only its own start.
    launcher_.Started.clear();
    boxes_.AnswerOpen(c.chosen);
    Form().MenuLoadImageClick();
    if (c.started.isEmpty()) {
      EXPECT_TRUE(launcher_.Started.empty());
    } else {
      ASSERT_EQ(launcher_.Started.size(), 1u);
      // A started viewer gets exactly two arguments: the absolute picture path and "jpg".
      EXPECT_EQ(launcher_.Started[0], QStringList({viewer, c.started, "jpg"}));
    }
  }
  EXPECT_EQ(boxes_.Texts(), QStringList()) << "every unmet condition is silent";
}

TEST_F(PicturesTest, WithoutAViewerInTheProgramsFolderNothingStarts) {
  // A viewer beside the picture is never the one started.
  const QString elsewhere = Path(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkdir(elsewhere));
  const QString picture = QDir(elsewhere).filePath(QStringLiteral("pic.jpg"));
  WriteFile(picture.toStdString(), "picture bytes");
  // A viewer put beside the picture must be ignored; only the program's folder counts.
  PutViewer(elsewhere);

  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  const QString viewer = Path(QStringLiteral("Fotoview"));
  // The preparations accumulate: first no viewer, then a non-executable file, then a folder in its
  // place.
  const Case cases[] = {
      {"no viewer", [] {}},
      {"not executable", [&] { PutViewer(Folder(), QFile::ReadOwner | QFile::WriteOwner); }},
      {"a folder", [&] {
         // The file must be removed before the folder can take its name.
         QFile::remove(viewer);
         QDir().mkdir(viewer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    boxes_.AnswerOpen(picture);
    Form().MenuLoadImageClick();
    EXPECT_TRUE(launcher_.Started.empty());
  }
  EXPECT_TRUE(boxes_.Texts().isEmpty());
}

TEST_F(PicturesTest, ThePictureDialogsStartInTheFolderOfTheLastPicture) {
  const QString pictures = Path(QStringLiteral("pictures"));
  ASSERT_TRUE(QDir().mkdir(pictures));
  AddChild({40, 30}, kRed, kBlue);
  boxes_.AnswerSave(QDir(pictures).filePath(QStringLiteral("one.JPG")));
  // Only the saved picture moves the remembered folder: the next load starts there, and the save
  // after a cancelled load does too.
  Form().MenuSaveasImageClick();
  boxes_.AnswerCancel(BoxKind::OpenFile);
  Form().MenuLoadImageClick();
  boxes_.AnswerCancel(BoxKind::SaveFile);
  Form().MenuSaveasImageClick();
  ASSERT_EQ(boxes_.Asked.size(), 3u);
  EXPECT_EQ(boxes_.Asked[0].InitialDir, Folder());
  EXPECT_EQ(boxes_.Asked[1].InitialDir, pictures);
  EXPECT_EQ(boxes_.Asked[2].InitialDir, pictures) << "a cancelled dialog moves nothing";
}

// A name saved with the default extension JPG must pass Load Image's own extension test in one
// round trip.
TEST_F(PicturesTest, ASavedPicturePassesLoadImage) {
  AddChild({40, 30}, kRed, kBlue);
  PutViewer(Folder());
  const QString path = Path(QStringLiteral("CURRENT.JPG"));
  boxes_.AnswerSave(path);
  Form().MenuSaveasImageClick();
  boxes_.AnswerOpen(path);
  Form().MenuLoadImageClick();
  ASSERT_EQ(launcher_.Started.size(), 1u);
  EXPECT_EQ(launcher_.Started[0], QStringList({Path("Fotoview"), path, "jpg"}));
}

TEST(QtProgramLauncher, StartsTheProgramWithItsArgumentsAsTheyStand) {
  TempDir dir;
  const QString program = QString::fromStdString(dir.file("echo-args"));
  const QString out = QString::fromStdString(dir.file("args.txt"));
  // Each argument on a line of its own, written to a temporary name first so
  // that the file appears whole.
  WriteFile(program.toStdString(), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                                   "mv \"$0.tmp\" \"" + out.toStdString() + "\"\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The first argument holds quotes, $HOME and backticks, so any shell expansion would change the
  // line written.
  const QStringList arguments = {QStringLiteral("/tmp/a \"b\" $HOME `c` d.JPG"), QStringLiteral("jpg")};
  QtProgramLauncher().StartDetached(program, arguments);
  // The start is detached, so the test polls every 20 ms for up to 30 seconds until the file
  // appears.
  QDeadlineTimer deadline(30000);
  while (!QFileInfo::exists(out) && !deadline.hasExpired()) QThread::msleep(20);
  ASSERT_TRUE(QFileInfo::exists(out)) << "the program did not run";
  EXPECT_EQ(ReadFile(out.toStdString()), "/tmp/a \"b\" $HOME `c` d.JPG\njpg\n");
}

}  // namespace
}  // namespace svx::test

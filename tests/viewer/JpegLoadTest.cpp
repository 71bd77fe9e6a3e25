// The viewer's window: its start, its command line, the size rule, File > Open,
// the help box, and what a picture that cannot be shown leaves behind.
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>

#include "JpegLoad.h"
#include "ViewerTestSupport.h"

namespace fotoview {
namespace {

using test::Near;
using test::Printable;
using test::Settle;
using test::TwoColourPicture;
using test::WriteBytes;
using test::WriteJpeg;
using test::WritePng;

// Caption of a window that has no picture; CaptionFor appends the name exactly as it was given,
// with three blanks after the semicolon. For example, CaptionFor("near.JPG") gives "JPEG Image;
// File: near.JPG".
const QString kEmptyCaption = "JPEG Image";
QString CaptionFor(const QString& name) { return "JPEG Image;   File: " + name; }

// ---------------------------------------------------------------- command line

struct CommandLineCase {
  // Serves both as the suffix of the test's name and as its printed form, so it must be unique
  // within the list and usable in a test name.
  const char* name;
  QStringList arguments;
  QString fileName;
  bool jpgMode;
};
// Makes a failing case print under its name instead of as the raw bytes of the struct.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// ParseCommandLine is a plain function of the argument list, so no window is needed here.
TEST_P(CommandLineTest, FileNameAndModeWord) {
  const CommandLineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments);
  EXPECT_EQ(line.FileName, c.fileName);
  EXPECT_EQ(line.JpgMode, c.jpgMode);
}

// The rows give these rules. The mode word must equal "jpg" exactly, in any letter case, so "jpeg"
// and "jpg " fail. Only the first two arguments count. The file name is kept even when the mode
// word fails. One pair of quotes is removed only when the name both starts and ends with one. For
// example, "\"\"/p/a.JPG\"\"" leaves "\"/p/a.JPG\"", while a lone quote stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"NoArguments", {}, "", false},
        CommandLineCase{"SmallLetters", {"/p/a.JPG", "jpg"}, "/p/a.JPG", true},
        CommandLineCase{"Capitals", {"/p/a.JPG", "JPG"}, "/p/a.JPG", true},
        CommandLineCase{"MixedCase", {"/p/a.JPG", "Jpg"}, "/p/a.JPG", true},
        CommandLineCase{"OtherWord", {"/p/a.JPG", "png"}, "/p/a.JPG", false},
        CommandLineCase{"LongerWord", {"/p/a.JPG", "jpeg"}, "/p/a.JPG", false},
        CommandLineCase{"WordWithBlank", {"/p/a.JPG", "jpg "}, "/p/a.JPG", false},
        CommandLineCase{"FileWithoutWord", {"/p/a.JPG"}, "/p/a.JPG", false},
        CommandLineCase{"FurtherArgumentsIgnored", {"/p/a.JPG", "jpg", "x"}, "/p/a.JPG", true},
        CommandLineCase{"QuotedName", {"\"/p/a b.JPG\"", "jpg"}, "/p/a b.JPG", true},
        CommandLineCase{"OnlyOnePairStripped", {"\"\"/p/a.JPG\"\"", "jpg"}, "\"/p/a.JPG\"", true},
        CommandLineCase{"OpeningQuoteOnly", {"\"/p/a.JPG", "jpg"}, "\"/p/a.JPG", true},
        CommandLineCase{"ClosingQuoteOnly", {"/p/a.JPG\"", "jpg"}, "/p/a.JPG\"", true},
        CommandLineCase{"LoneQuote", {"\"", "jpg"}, "\"", true},
        CommandLineCase{"EmptyQuotes", {"\"\"", "jpg"}, "", true}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- start

class ViewerStartTest : public test::ViewerTest {};

// The starting state: a client area of 296 x 269 at position 36, 120, no picture, no scroll bars,
// and neither a message box nor a dialog.
TEST_F(ViewerStartTest, WithoutArgumentsTheWindowIsEmpty) {
  auto window = StartViewer();
  EXPECT_EQ(window->windowTitle(), kEmptyCaption);
  EXPECT_EQ(ClientSize(*window), QSize(296, 269));
  EXPECT_EQ(window->pos(), QPoint(36, 120));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->picture().isNull());
  EXPECT_FALSE(window->loaded());
  EXPECT_FALSE(window->cmdLineMode());
  EXPECT_FALSE(window->clientArea()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(window->clientArea()->verticalScrollBar()->isVisible());
  EXPECT_TRUE(boxes_.Messages.empty());
  EXPECT_TRUE(boxes_.Dialogs.empty());
}

// The bar holds two entries, and Help is a command of its own with no submenu, so it is triggered
// straight from the bar.
TEST_F(ViewerStartTest, MenusAreFileWithOpenAndExitAndAHelpCommand) {
  auto window = StartViewer();
  const QList<QAction*> bar = window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0]->text(), "&File");
  ASSERT_NE(bar[0]->menu(), nullptr);
  const QList<QAction*> file = bar[0]->menu()->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_EQ(file[0]->text(), "Open...");
  EXPECT_TRUE(file[1]->isSeparator());
  EXPECT_EQ(file[2]->text(), "&Exit");
  EXPECT_EQ(bar[1]->text(), "&Help");
  EXPECT_EQ(bar[1]->menu(), nullptr);
}

// The mode word decides whether the named picture is shown.
struct ModeWordCase {
  // Becomes the test's name suffix; "shows" is expected of both cmdLineMode and loaded.
  const char* name;
  QString word;
  bool shows;
};
void PrintTo(const ModeWordCase& c, std::ostream* os) { *os << c.name; }

class ModeWordTest : public test::ViewerTest, public ::testing::WithParamInterface<ModeWordCase> {};

// The picture exists in every case, so only the mode word decides whether it is shown. With a
// failing word the window keeps its starting size and caption, and no box appears.
TEST_P(ModeWordTest, PictureShownOnlyForJpgInAnyCase) {
  const ModeWordCase& c = GetParam();
  const QString path = file("shot.JPG");
  WriteJpeg(path, QSize(320, 240));
  auto window = StartViewer({path, c.word});
  EXPECT_EQ(window->cmdLineMode(), c.shows);
  EXPECT_EQ(window->loaded(), c.shows);
  if (c.shows) {
    EXPECT_EQ(window->windowTitle(), CaptionFor(path));
    EXPECT_EQ(window->picture().size(), QSize(320, 240));
    EXPECT_EQ(ClientSize(*window), QSize(320, 240));
  } else {
    EXPECT_EQ(window->windowTitle(), kEmptyCaption);
    EXPECT_TRUE(window->picture().isNull());
    EXPECT_EQ(ClientSize(*window), QSize(296, 269));
  }
  EXPECT_TRUE(boxes_.Messages.empty());
}

// Three spellings of the word that show the picture, and one word that does not.
INSTANTIATE_TEST_SUITE_P(Words, ModeWordTest,
                         ::testing::Values(ModeWordCase{"jpg", "jpg", true}, ModeWordCase{"JPG", "JPG", true},
                                           ModeWordCase{"Jpg", "Jpg", true}, ModeWordCase{"png", "png", false}),
                         [](const auto& p) { return std::string(p.param.name); });

class CommandLinePictureTest : public test::ViewerTest {};

// The caption and the loaded picture both use the name without its quotes, so the quotes were
// stripped before the file was opened.
TEST_F(CommandLinePictureTest, QuotesAroundTheNameAreNotPartOfIt) {
  const QString path = file("a picture.JPG");
  WriteJpeg(path, QSize(100, 80));
  auto window = StartViewer({"\"" + path + "\"", "jpg"});
  EXPECT_EQ(window->windowTitle(), CaptionFor(path));
  EXPECT_EQ(window->picture().size(), QSize(100, 80));
}

// A relative name is resolved against the folder given to the window (dir_), yet the caption still
// shows it as given.
TEST_F(CommandLinePictureTest, RelativeNameIsTakenInTheViewersFolder) {
  WriteJpeg(file("near.JPG"), QSize(120, 90));
  const QString workingFolder = QDir::currentPath();
  // Without this the working folder could be the program folder itself, and the test would not
  // tell the two apart.
  ASSERT_NE(QDir(workingFolder).canonicalPath(), QDir(dir_.path()).canonicalPath());
  auto window = StartViewer({"near.JPG", "jpg"});
  EXPECT_EQ(window->windowTitle(), CaptionFor("near.JPG"));
  EXPECT_EQ(window->picture().size(), QSize(120, 90));
  // The name is looked up there; the process keeps its working folder.
  EXPECT_EQ(QDir::currentPath(), workingFolder);
}

// A name that is not a regular file leaves the window empty and says nothing.
TEST_F(CommandLinePictureTest, MissingFileOrFolderLeavesTheWindowEmptySilently) {
  // The name now exists but is a folder, not a regular file.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.JPG"));
  // The names are an absolute missing file, the folder, a relative missing name and an empty name;
  // each gets a window of its own. cmdLineMode stays true because the mode word matched, even
  // though nothing loads.
  for (const QString& name : {file("missing.JPG"), file("folder.JPG"), QString("missing.JPG"), QString()}) {
    // Labels each failure with the name being tried.
    SCOPED_TRACE(Printable(name));
    auto window = StartViewer({name, "jpg"});
    EXPECT_TRUE(window->cmdLineMode());
    EXPECT_EQ(window->windowTitle(), kEmptyCaption);
    EXPECT_FALSE(window->loaded());
    EXPECT_EQ(ClientSize(*window), QSize(296, 269));
  }
  // Checked once after the loop, so it covers all four windows.
  EXPECT_TRUE(boxes_.Messages.empty());
}

// The bytes make the viewer report a damaged JPEG ("not a valid JPEG picture") rather than a file
// that is not JPEG at all. The window still ends empty.
TEST_F(CommandLinePictureTest, BrokenFileShowsTheErrorBoxAndAnEmptyWindow) {
  const QString path = file("broken.JPG");
  WriteBytes(path, QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, 'x'));
  auto window = StartViewer({path, "jpg"});
  ASSERT_EQ(boxes_.Messages.size(), 1u);
  EXPECT_EQ(boxes_.Messages[0].Caption, "Fotoview");
  EXPECT_EQ(boxes_.Messages[0].Kind, BoxKind::Error);
  EXPECT_EQ(boxes_.Messages[0].Text, "File '" + path + "' is not a valid JPEG picture.");
  EXPECT_EQ(window->windowTitle(), kEmptyCaption);
  EXPECT_FALSE(window->loaded());
}

// PNG content under a .JPG name is refused with the "not a JPEG picture" wording, so the content
// decides, not the extension.
TEST_F(CommandLinePictureTest, PngNamedJpgIsRefused) {
  const QString path = file("really-png.JPG");
  WritePng(path, QSize(50, 40));
  auto window = StartViewer({path, "jpg"});
  ASSERT_EQ(boxes_.Messages.size(), 1u);
  EXPECT_EQ(boxes_.Messages[0].Text, "File '" + path + "' is not a JPEG picture.");
  EXPECT_TRUE(window->picture().isNull());
  EXPECT_EQ(window->windowTitle(), kEmptyCaption);
}

// Keeps every activation away from a window, as when it opens behind another one.
class NeverActivated : public QObject {
 public:
  // Returning true stops the activation, activation-change and focus-in events before the window
  // sees them; every other event passes through.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate || type == QEvent::ActivationChange || type == QEvent::FocusIn) {
      ++Swallowed;
      return true;
    }
    return false;
  }
  int Swallowed = 0;
};

// The window is built directly instead of through StartViewer, so that the filter is installed
// before the first show(). The picture must therefore load from the showing alone.
TEST_F(CommandLinePictureTest, PictureIsReadWhenShownWithoutActivation) {
  const QString path = file("behind.JPG");
  WriteJpeg(path, QSize(200, 150));
  TFormJpegImage window(boxes_, {path, "jpg"}, dir_.path());
  NeverActivated filter;
  window.installEventFilter(&filter);
  window.show();
  // Runs the work that the first showing queued.
  Settle();
  EXPECT_EQ(window.windowTitle(), CaptionFor(path));
  EXPECT_EQ(window.picture().size(), QSize(200, 150));
  // Detaches the filter while both objects still exist; the filter, declared after the window, is
  // destroyed first.
  window.removeEventFilter(&filter);
}

// Only the first showing reads the command line: a picture opened later stays
// when the window is hidden, shown and activated again.
TEST_F(CommandLinePictureTest, LaterShowingsAndActivationsKeepTheOpenedPicture) {
  // Two pictures of different sizes, so it is visible which one is on screen.
  const QString first = file("first.JPG");
  const QString second = file("second.JPG");
  WriteJpeg(first, QSize(200, 150));
  WriteJpeg(second, QSize(240, 100));
  auto window = StartViewer({first, "jpg"});
  boxes_.OpenAnswers.push_back(second);
  // Calls the menu handler directly; the queued answer picks the second picture.
  window->MenuOpenClick();
  ASSERT_EQ(window->windowTitle(), CaptionFor(second));

  // If the command line were read again, this smaller picture would replace the opened one.
  WriteJpeg(first, QSize(50, 50));  // a second reading of the command line would show this
  window->hide();
  Settle();
  window->show();
  window->activateWindow();
  // The activation is also sent directly, so the window gets one whatever the platform makes of
  // activateWindow.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(window.get(), &activate);
  Settle();
  EXPECT_EQ(window->windowTitle(), CaptionFor(second));
  EXPECT_EQ(window->picture().size(), QSize(240, 100));
  EXPECT_TRUE(boxes_.Messages.empty());
}

// ---------------------------------------------------------------- size rule

struct SizeRuleCase {
  const char* name;
  std::vector<QSize> pictures;  // shown in this order; the last one is checked
  QSize client;                 // the client area afterwards
  bool scrolls;                 // scroll bars over the last picture
};
void PrintTo(const SizeRuleCase& c, std::ostream* os) { *os << c.name; }

class SizeRuleTest : public test::ViewerTest, public ::testing::WithParamInterface<SizeRuleCase> {};

// Shows every picture of the row in turn through ShowNewPicture, then checks the window against
// the last one.
TEST_P(SizeRuleTest, ClientAreaAndScrollBars) {
  const SizeRuleCase& c = GetParam();
  auto window = StartViewer();
  for (std::size_t i = 0; i < c.pictures.size(); ++i) {
    // ASSERT so that a refused picture stops the row instead of skewing the later checks.
    ASSERT_TRUE(ShowNewPicture(*window, QString("picture%1.JPG").arg(i), c.pictures[i]));
  }
  const QSize last = c.pictures.back();
  EXPECT_EQ(ClientSize(*window), c.client);
  EXPECT_EQ(window->picture().size(), last);
  // The picture widget inside the scroll area takes the picture's own size.
  EXPECT_EQ(window->imageJpg()->size(), last);
  const QScrollBar* h = window->clientArea()->horizontalScrollBar();
  const QScrollBar* v = window->clientArea()->verticalScrollBar();
  const QSize viewport = window->clientArea()->viewport()->size();
  if (c.scrolls) {
    // Each bar that is needed ranges over the whole picture from its start.
    EXPECT_TRUE(h->isVisible() || v->isVisible());
    // A bar appears exactly when the picture is wider (or higher) than the viewport on that axis.
    EXPECT_EQ(h->isVisible(), last.width() > viewport.width());
    EXPECT_EQ(v->isVisible(), last.height() > viewport.height());
    // Maximum plus page covers the picture. For example, a 1000-wide picture in a viewport w wide
    // gives maximum 1000 - w. Where the picture fits, std::max yields the viewport size, so the
    // maximum must be 0.
    EXPECT_EQ(h->maximum() + viewport.width(), std::max(last.width(), viewport.width()));
    EXPECT_EQ(v->maximum() + viewport.height(), std::max(last.height(), viewport.height()));
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
  } else {
    // When nothing scrolls, the viewport equals the picture, and so the client area does too.
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(h->maximum(), 0);
    EXPECT_EQ(v->maximum(), 0);
    EXPECT_EQ(viewport, last);
  }
  EXPECT_TRUE(boxes_.Messages.empty());
}

// Rule: a picture no larger than 800 x 600 on both axes sets the client area to its own size. One
// pixel more on either axis keeps the previous client area (296 x 269 at the start) and adds
// scroll bars. For example, 640 x 480 then 1000 x 700 stays 640 x 480. With 800 x 600 then 1200 x
// 300, only the horizontal bar appears, since 300 fits the height.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeRuleTest,
    ::testing::Values(
        SizeRuleCase{"ExactlyTheLimitFits", {{800, 600}}, {800, 600}, false},
        SizeRuleCase{"SmallPictureSetsTheClientArea", {{320, 240}}, {320, 240}, false},
        SizeRuleCase{"OneColumnTooWideScrolls", {{801, 600}}, {296, 269}, true},
        SizeRuleCase{"OneRowTooHighScrolls", {{800, 601}}, {296, 269}, true},
        SizeRuleCase{"LargePictureKeepsTheLastSize", {{640, 480}, {1000, 700}}, {640, 480}, true},
        SizeRuleCase{"WideAfterTheLimitScrollsOneWay", {{800, 600}, {1200, 300}}, {800, 600}, true},
        SizeRuleCase{"SmallerAfterLargerFitsAgain", {{1000, 700}, {300, 200}}, {300, 200}, false},
        SizeRuleCase{"SmallerAfterLimitShrinks", {{800, 600}, {120, 90}}, {120, 90}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A picture narrower than the menu bar gets its height, and the window stays
// wide enough to show every menu command.
TEST_F(SizeRuleTest, TinyPictureHidesNoMenuCommand) {
  // Tiny picture case.
  auto window = StartViewer();
  ASSERT_TRUE(ShowNewPicture(*window, "tiny.JPG", QSize(8, 6)));
  QMenuBar* bar = window->menuBar();
  // The width comes from the menu bar's size hint instead of the picture's 8 pixels; the height is
  // the picture's 6.
  EXPECT_EQ(ClientSize(*window), QSize(bar->sizeHint().width(), 6));
  for (QAction* command : bar->actions()) {
    // Each command's place lies wholly inside the bar, so no command is cut off or wrapped out of
    // sight.
    EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(command))) << Printable(command->text());
  }
  EXPECT_FALSE(window->clientArea()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(window->clientArea()->verticalScrollBar()->isVisible());
}

TEST_F(SizeRuleTest, ANewLargePictureStartsAtItsTopLeftCorner) {
  auto window = StartViewer();
  ASSERT_TRUE(ShowNewPicture(*window, "large.JPG", QSize(1600, 1200)));
  // Both values lie inside the range, because 1600 x 1200 overflows the 296 x 269 client area.
  window->clientArea()->horizontalScrollBar()->setValue(500);
  window->clientArea()->verticalScrollBar()->setValue(400);
  // Showing another large picture must put both bars back to 0.
  ASSERT_TRUE(ShowNewPicture(*window, "larger.JPG", QSize(1700, 1300)));
  EXPECT_EQ(window->clientArea()->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(window->clientArea()->verticalScrollBar()->value(), 0);
}

// ---------------------------------------------------------------- drawing

class DrawingTest : public test::ViewerTest {};

TEST_F(DrawingTest, PictureIsDrawnFromTheClientAreasTopLeftCorner) {
  const QString path = file("halves.JPG");
  // The left half is red and the right half blue, split at x = 100.
  WriteJpeg(path, TwoColourPicture(QSize(200, 100), Qt::red, Qt::blue));
  auto window = StartViewer({path, "jpg"});
  const QImage shown = window->clientArea()->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(200, 100));
  // The points are sampled ten pixels away from the seam, and Near allows for the loss that JPEG
  // brings.
  EXPECT_TRUE(Near(shown.pixelColor(0, 0), Qt::red));
  EXPECT_TRUE(Near(shown.pixelColor(90, 50), Qt::red));
  EXPECT_TRUE(Near(shown.pixelColor(110, 50), Qt::blue));
  EXPECT_TRUE(Near(shown.pixelColor(199, 99), Qt::blue));
}

// ---------------------------------------------------------------- File > Open

class OpenTest : public test::ViewerTest {};

// The command is found by its object name "MenuOpen". A cancel is queued so that RecordingBoxes
// has an answer ready.
TEST_F(OpenTest, DialogTitleAndFilter) {
  auto window = StartViewer();
  boxes_.OpenAnswers.push_back(test::kCancel);
  window->findChild<QAction*>("MenuOpen")->trigger();
  ASSERT_EQ(boxes_.Dialogs.size(), 1u);
  EXPECT_EQ(boxes_.Dialogs[0].Title, "Load JPG Image");
  EXPECT_EQ(boxes_.Dialogs[0].Filter, "JPG File (*.JPG)");
  // The filter index counts from 1.
  EXPECT_EQ(boxes_.Dialogs[0].FilterIndex, 1);
}

// Open works without command-line mode; the client area follows the size rule to 400 x 300.
TEST_F(OpenTest, WithoutArgumentsOpenStillShowsAPicture) {
  const QString path = file("chosen.JPG");
  WriteJpeg(path, QSize(400, 300));
  auto window = StartViewer();
  boxes_.OpenAnswers.push_back(path);
  window->MenuOpenClick();
  EXPECT_EQ(window->windowTitle(), CaptionFor(path));
  EXPECT_TRUE(window->loaded());
  EXPECT_EQ(ClientSize(*window), QSize(400, 300));
  EXPECT_TRUE(boxes_.Messages.empty());
}

// A cancelled dialog leaves the caption, the picture and the client area as they were, and shows
// no box.
TEST_F(OpenTest, CancelChangesNothing) {
  const QString path = file("kept.JPG");
  WriteJpeg(path, QSize(150, 100));
  auto window = StartViewer({path, "jpg"});
  boxes_.OpenAnswers.push_back(test::kCancel);
  window->MenuOpenClick();
  EXPECT_EQ(window->windowTitle(), CaptionFor(path));
  EXPECT_EQ(window->picture().size(), QSize(150, 100));
  EXPECT_EQ(ClientSize(*window), QSize(150, 100));
  EXPECT_TRUE(boxes_.Messages.empty());
}

// The dialog starts in the viewer's folder after a command-line start and then
// in the folder of the picture chosen last.
TEST_F(OpenTest, DialogStartsWhereTheLastChoiceWas) {
  // A folder below the program folder, so that the second dialog's start can differ from the
  // first's.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("other"));
  const QString path = file("other/there.JPG");
  WriteJpeg(path, QSize(60, 60));
  // A missing file loads nothing and shows no box, but the first dialog still starts in the
  // program folder.
  auto window = StartViewer({file("missing.JPG"), "jpg"});
  // The first dialog picks the picture and the second is cancelled; only the second's starting
  // folder matters.
  boxes_.OpenAnswers = {path, test::kCancel};
  window->MenuOpenClick();
  window->MenuOpenClick();
  ASSERT_EQ(boxes_.Dialogs.size(), 2u);
  EXPECT_EQ(boxes_.Dialogs[0].InitialFolder, dir_.path());
  // The folder of the last choice, written without a trailing separator.
  EXPECT_EQ(boxes_.Dialogs[1].InitialFolder, file("other"));
}

// A picture that cannot be shown leaves the window as it was and names the file.
struct RefusedCase {
  // Becomes the test's name suffix.
  const char* name;
  QByteArray bytes;  // empty: a PNG picture
  const char* message;  // %1 is the file
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedPictureTest : public test::ViewerTest, public ::testing::WithParamInterface<RefusedCase> {};

// A good, all-green picture is loaded first, then refused content is opened over it. Exactly one
// error box must name the file, and caption, size and drawn pixels must stay those of the green
// picture.
TEST_P(RefusedPictureTest, ErrorBoxNamesTheFileAndTheWindowKeepsItsPicture) {
  const RefusedCase& c = GetParam();
  const QString good = file("good.JPG");
  WriteJpeg(good, TwoColourPicture(QSize(400, 300), Qt::green));
  const QString bad = file("bad.JPG");
  // A row without bytes gets a 640 x 480 PNG under the JPG name.
  if (c.bytes.isEmpty()) {
    WritePng(bad, QSize(640, 480));
  } else {
    WriteBytes(bad, c.bytes);
  }
  auto window = StartViewer({good, "jpg"});
  boxes_.OpenAnswers.push_back(bad);
  window->MenuOpenClick();
  // Lets any queued repaint or resize run before checking that nothing changed.
  Settle();

  ASSERT_EQ(boxes_.Messages.size(), 1u);
  EXPECT_EQ(boxes_.Messages[0].Caption, "Fotoview");
  EXPECT_EQ(boxes_.Messages[0].Kind, BoxKind::Error);
  // arg replaces %1 with the full path of the refused file.
  EXPECT_EQ(boxes_.Messages[0].Text, QString(c.message).arg(bad));
  EXPECT_EQ(window->windowTitle(), CaptionFor(good));
  EXPECT_TRUE(window->loaded());
  EXPECT_EQ(window->picture().size(), QSize(400, 300));
  EXPECT_EQ(ClientSize(*window), QSize(400, 300));
  const QImage shown = window->clientArea()->grab().toImage();
  EXPECT_TRUE(Near(shown.pixelColor(200, 150), Qt::green));
}

// Content the viewer does not take for JPEG gets "is not a JPEG picture". Content that it takes
// for JPEG but cannot decode gets "is not a valid JPEG picture".
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPictureTest,
    ::testing::Values(
        RefusedCase{"PngNamedJpg", {}, "File '%1' is not a JPEG picture."},
        RefusedCase{"TextFile", "not a picture\r\n", "File '%1' is not a JPEG picture."},
        RefusedCase{"EmptyFile", QByteArray(), "File '%1' is not a JPEG picture."},
        RefusedCase{"JpegHeaderThenGarbage", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, 'x'),
                    "File '%1' is not a valid JPEG picture."},
        RefusedCase{"JpegMarkersOnly", QByteArray("\xFF\xD8\xFF\xD9", 4), "File '%1' is not a valid JPEG picture."}),
    [](const auto& p) { return std::string(p.param.name); });

// The chosen file was never written, so this is a third wording, "Cannot open file '...'.", and
// the caption keeps the good picture.
TEST_F(OpenTest, FileThatVanishedIsReportedAndNothingChanges) {
  const QString good = file("good.JPG");
  WriteJpeg(good, QSize(100, 100));
  auto window = StartViewer({good, "jpg"});
  boxes_.OpenAnswers.push_back(file("gone.JPG"));
  window->MenuOpenClick();
  ASSERT_EQ(boxes_.Messages.size(), 1u);
  EXPECT_EQ(boxes_.Messages[0].Text, "Cannot open file '" + file("gone.JPG") + "'.");
  EXPECT_EQ(window->windowTitle(), CaptionFor(good));
}

// ---------------------------------------------------------------- help and exit

class HelpAndExitTest : public test::ViewerTest {};

// The box is captioned "Information" and has three lines split on '\n'. The first starts with
// "Fotoview", the second is not empty, and the third is four characters that read as a number of
// at least 2000.
TEST_F(HelpAndExitTest, HelpIsAnInformationBoxOfThreeLines) {
  auto window = StartViewer();
  window->findChild<QAction*>("MenuHelp")->trigger();
  ASSERT_EQ(boxes_.Messages.size(), 1u);
  const BoxRequest& box = boxes_.Messages[0];
  EXPECT_EQ(box.Caption, "Information");
  EXPECT_EQ(box.Kind, BoxKind::Information);
  const QStringList lines = box.Text.split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("Fotoview"));
  EXPECT_FALSE(lines[1].isEmpty());
  EXPECT_EQ(lines[2].size(), 4);
  // toInt gives 0 for text that is not a number, so such a line fails here.
  EXPECT_TRUE(lines[2].toInt() >= 2000);
}

// After Exit the window is hidden; the unique_ptr still owns it until the end of the test.
TEST_F(HelpAndExitTest, ExitClosesTheWindow) {
  auto window = StartViewer();
  window->findChild<QAction*>("MenuExit")->trigger();
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace fotoview

/*
 * Checks the About box and the helpers that feed its memory figures. ReadMemoryStatus parses a
 * meminfo-style file into total and available kilobytes. PhysMemText formats the total with the
 * locale's digit grouping, and MemoryLoadText turns total and available into a percentage in use.
 * The dialog tests give TAboutFrm a file path, so its figures come from a written temporary file.
 * The one exception compares with the machine's /proc/meminfo and is skipped where that file is
 * absent.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "AboutSV.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

// 2 GiB in kilobytes: 2 × 1024³ bytes ÷ 1024 = 2,097,152, the total that the meminfo fixtures
// below write.
constexpr qint64 kTwoGiBInKB = 2LL * 1024 * 1024 * 1024 / 1024;

TEST(PhysMemText, DigitGroupingOfTheLocale) {
  struct Case {
    QLocale locale;
    qint64 kb;
    const char* text;
  };
  const Case cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), kTwoGiBInKB, "2,097,152 KB"},
      {QLocale(QLocale::German, QLocale::Germany), kTwoGiBInKB, "2.097.152 KB"},
      {QLocale(QLocale::English, QLocale::UnitedStates), 512, "512 KB"},
      // 64 bits: more than 2^32 KB.
      {QLocale(QLocale::English, QLocale::UnitedStates), 8LL * 1024 * 1024 * 1024, "8,589,934,592 KB"},
      {QLocale(QLocale::German, QLocale::Germany), 0, "0 KB"},
  };
  // The expected text is streamed into the failure message, so a failing row names its own case.
  for (const Case& c : cases) EXPECT_EQ(PhysMemText(c.kb, c.locale), QString::fromLatin1(c.text)) << c.text;
}

TEST(MemoryLoadText, PercentInUseRoundedHalvesToEven) {
  struct Case {
    qint64 total, available;
    const char* text;
  };
  // Percent in use is (total − available) / total. 125 free of 1000 gives 87.5, rounded to the
  // even 88, while 62.5 goes to the even 62. In the last row a quarter of 2,097,152 KB free leaves
  // 75 % in use.
  const Case cases[] = {
      {1000, 125, "88 %"},  // 87.5 -> 88
      {1000, 375, "62 %"},  // 62.5 -> 62
      {1000, 1000, "0 %"},  {1000, 0, "100 %"},
      {3, 1, "67 %"},       // 66.67
      {kTwoGiBInKB, kTwoGiBInKB / 4, "75 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoryLoadText(c.total, c.available), QString::fromLatin1(c.text)) << c.text;
}

TEST(ReadMemoryStatus, TheTwoFiguresOfTheStatusFile) {
  TempDir dir;
  WriteFile(dir.file("meminfo"),
            "MemTotal:        2097152 kB\nMemFree:          100000 kB\nMemAvailable:     524288 kB\n"
            "Buffers:           12345 kB\n");
  // Without a MemAvailable line the total is still read, but the available figure is reported as
  // -1.
  WriteFile(dir.file("old"), "MemTotal:        2097152 kB\nMemFree:          100000 kB\n");
  // A total that is not a number, like a missing file, yields -1 for the total.
  WriteFile(dir.file("bad"), "MemTotal:        lots kB\n");
  const MemoryStatus full = ReadMemoryStatus(QString::fromStdString(dir.file("meminfo")));
  EXPECT_EQ(full.TotalKB, kTwoGiBInKB);
  EXPECT_EQ(full.AvailableKB, 524288);
  const MemoryStatus old = ReadMemoryStatus(QString::fromStdString(dir.file("old")));
  EXPECT_EQ(old.TotalKB, kTwoGiBInKB);
  EXPECT_EQ(old.AvailableKB, -1);
  EXPECT_EQ(ReadMemoryStatus(QString::fromStdString(dir.file("bad"))).TotalKB, -1);
  EXPECT_EQ(ReadMemoryStatus(QString::fromStdString(dir.file("missing"))).TotalKB, -1);
}

TEST(TAboutFrm, TextsLayoutAndTheMemoryFigures) {
  TempDir dir;
  WriteFile(dir.file("meminfo"), "MemTotal:        2097152 kB\nMemAvailable:     524288 kB\n");
  // The second argument points the box at the written file: 2,097,152 KB total with 524,288 KB
  // available shows "2,097,152 KB" and 75 % in use.
  TAboutFrm about(nullptr, QString::fromStdString(dir.file("meminfo")));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About Solvarix"));
  EXPECT_EQ(about.size(), QSize(404, 264));
  // Equal minimum and maximum sizes hold the box at one fixed size.
  EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "not resizable";
  EXPECT_EQ(about.font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(about.font().pointSize(), 8);
  const std::pair<QLabel*, const char*> texts[] = {
      {about.Label1, "SOLVARIX"},
      {about.Label3, "Version 7.23"},
      {about.Label8, "Build 2011.05.15"},
      {about.Label5, "Calculation of stability constants and related values using experimental measurements"},
      {about.Label6, "Physical Memory Available to Windows:"},
      {about.Label7, "Memory in Use:"},
      {about.PhysMem, "2,097,152 KB"},
      {about.FreeRes, "75 %"},
  };
  for (const auto& [label, text] : texts) EXPECT_EQ(label->text(), QString::fromLatin1(text));
  EXPECT_TRUE(about.Label1->font().bold());
  EXPECT_EQ(about.Label1->font().pixelSize(), 23);
  EXPECT_TRUE(about.Label2->font().italic());
  EXPECT_EQ(about.Label3->y(), about.Label8->y()) << "version and build on one row";
  EXPECT_EQ(about.Image1->pixmap().size(), QSize(128, 128));
  EXPECT_EQ(about.Image1->pos(), QPoint(8, 8));
  EXPECT_EQ(about.OKButton->text(), QStringLiteral("OK"));
  // Every control lies inside the box and the figures beside their labels.
  for (QWidget* w : about.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Only direct children are walked. Their geometry is in the box's own coordinates, so the
    // box's rect() must contain it.
    EXPECT_TRUE(about.rect().contains(w->geometry())) << w->objectName().toStdString();
  }
  EXPECT_EQ(about.PhysMem->y(), about.Label6->y());
  EXPECT_EQ(about.FreeRes->y(), about.Label7->y());
}

TEST(TAboutFrm, FiguresStayZeroWhenTheStatusCannotBeRead) {
  TAboutFrm about(nullptr, QStringLiteral("/nonexistent/meminfo"));
  // When the status file cannot be read, both labels keep their initial text "0" instead of a
  // formatted figure.
  EXPECT_EQ(about.PhysMem->text(), QStringLiteral("0"));
  EXPECT_EQ(about.FreeRes->text(), QStringLiteral("0"));
}

TEST(TAboutFrm, TheFiguresOfThisMachine) {
  const MemoryStatus status = ReadMemoryStatus(QStringLiteral("/proc/meminfo"));
  if (status.TotalKB <= 0) GTEST_SKIP() << "no /proc/meminfo";
  TAboutFrm about;
  // A default-constructed box must show the same total as reading /proc/meminfo here. The
  // available share can change between the two reads, so only the " %" ending of the load is
  // checked.
  EXPECT_EQ(about.PhysMem->text(), PhysMemText(status.TotalKB, QLocale()));
  EXPECT_TRUE(about.FreeRes->text().endsWith(QStringLiteral(" %")));
}

TEST(TAboutFrm, OkAndEscapeCloseTheBox) {
  TAboutFrm ok(nullptr, QStringLiteral("/nonexistent"));
  ok.show();
  ok.OKButton->click();
  EXPECT_FALSE(ok.isVisible());
  EXPECT_EQ(ok.result(), QDialog::Accepted);

  TAboutFrm escape(nullptr, QStringLiteral("/nonexistent"));
  escape.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&escape, &esc);
  // Escape arrives as a plain key event; only the hiding is checked here, not the dialog's result.
  EXPECT_FALSE(escape.isVisible());
}

}  // namespace
}  // namespace svx::test

/*
 * Tests of CutIntoColumns, ColumnsOnPage and PrintType. CutIntoColumns takes a source document, a
 * type and a PrintColumns (Width, TabStop, ColumnsOf) and returns a paper copy whose blocks carry
 * their cuts as line separators. The tests read that copy back line by line with PrintedLines,
 * check that no printed character is lost, and measure each line with the same TestColumns
 * function the cut was given. The PrintDevice fixture prints to a high-resolution PDF printer, so
 * the column count and the chosen type can be checked against advances worked out from em
 * fractions and whole printer dots.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <vector>

#include "PrintedText.h"

namespace svx::test {
namespace {

// The printed lines of a paper copy: its blocks and the parts of them.
QStringList PrintedLines(const QTextDocument& paper) {
  // toRawText keeps the separators as they are; blocks are parted by U+2029 and the cuts inside a
  // block by U+2028, so turning the first into the second lets one split yield every printed line.
  QString text = paper.toRawText();
  text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
  // An empty document splits into one empty string, which is what the "an empty document" case
  // expects.
  return text.split(QChar::LineSeparator);
}

QString WithoutBlanksAndBreaks(QString text) {
  // Blanks, tab characters and both separators are dropped, so comparing with the source checks
  // every other character while ignoring padding, tab expansion and dropped blanks.
  text.remove(QRegularExpression(QStringLiteral("[\\s\\x{2028}\\x{2029}]")));
  return text;
}

// Stand-ins for characters wider than a column and for one that takes no
// room; every other character takes one column.
int TestColumns(QStringView cluster) {
  // These widths hold only for these tests; the cut is told to measure with this function, so the
  // expectations do not depend on any installed font.
  if (cluster == u"\uFF20" || cluster == u"\U0001F600") return 2;
  if (cluster == u"\u200B") return 0;
  return 1;
}

int ColumnsOfLine(const QString& line) {
  int columns = 0;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line);
  qsizetype from = 0;
  // Counting by grapheme cluster makes a letter with its combining mark, or a surrogate pair, one
  // unit. toNextBoundary returns -1 at the end, which is not greater than from, so the loop stops.
  for (qsizetype to = clusters.toNextBoundary(); to > from; from = to, to = clusters.toNextBoundary()) {
    columns += TestColumns(QStringView(line).sliced(from, to - from));
  }
  return columns;
}

std::unique_ptr<QTextDocument> Cut(const QString& text, int width, qreal tabStop) {
  QTextDocument source;
  source.setPlainText(text);
  PrintColumns columns;
  columns.Width = width;
  columns.TabStop = tabStop;
  // The type is given, but widths come from TestColumns rather than the font's metrics.
  columns.ColumnsOf = TestColumns;
  return CutIntoColumns(source, QFont(QStringLiteral("Courier New"), 10), columns);
}

TEST(CutIntoColumns, CutsEveryLineOfAGroupAtTheSameColumnsAndLosesNothing) {
  struct Case {
    const char* what;
    QString text;
    int width;
    qreal tabStop;
    QStringList printed;
  };
  // Twenty blanks, twice any width used here, so trailing and inner blank runs always reach past a
  // cut.
  const QString b20(20, QLatin1Char(' '));
  const Case cases[] = {
      {"a short line", "abc", 10, 4, {"abc"}},
      {"an empty document", "", 10, 4, {""}},
      {"an empty line stays", "abc\n\ndef", 10, 4, {"abc", "", "def"}},
      {"a line exactly the width", "abcdefghij", 10, 4, {"abcdefghij"}},
      {"one more, no blank: at the width", "abcdefghijk", 10, 4, {"abcdefghij", "k"}},
      {"a long run without blanks", QString(25, QLatin1Char('a')), 10, 4,
       {QString(10, QLatin1Char('a')), QString(10, QLatin1Char('a')), "aaaaa"}},
      {"prose: at the last blank", "aaaa bbbb cccc", 10, 4, {"aaaa bbbb ", "cccc"}},
      {"no blank in the last half: at the width", "a bbbbbbbbbbbb", 10, 4, {"a bbbbbbbb", "bbbb"}},
      // At 12 a fixed cut would print "No  Alpha  B" and " 1  1.250  3".
      {"a table: heading and rows at one column, between the values",
       "No  Alpha  Beta\n 1  1.250  3.5\n 2  10.00  12.5",
       12,
       4,
       {"No  Alpha  ", "Beta", " 1  1.250  ", "3.5", " 2  10.00  ", "12.5"}},
      {"adjacent lines: one column for both", "aaaa bbbb cccc\nabcdefgh ij", 10, 4,
       {"aaaa bbbb", " cccc", "abcdefgh ", "ij"}},
      {"an empty line parts two groups", "aaaa bbbb cccc\n\nabcdefgh ij", 10, 4,
       {"aaaa bbbb ", "cccc", "", "abcdefgh ", "ij"}},
      {"the most lines decide", "abcde fghij\nabcde fghij\nabcdefg hijk", 9, 4,
       {"abcde ", "fghij", "abcde ", "fghij", "abcdef", "g hijk"}},
      {"trailing blanks: no printed line of their own", "abc" + b20, 10, 4, {"abc       "}},
      {"trailing blanks after a cut", "abcdefghijk" + b20, 10, 4, {"abcdefghij", "k         "}},
      {"a blank line wider than the page", QString(15, QLatin1Char(' ')), 10, 4, {QString(10, QLatin1Char(' '))}},
      {"a part blank in every line goes", "ab" + b20 + "cd\nef" + b20 + "gh", 10, 4,
       {"ab        ", "  cd", "ef        ", "  gh"}},
      {"a tab: the blanks up to the next stop", "a\tb\nabcd\te", 10, 4, {"a   b", "abcd    e"}},
      {"a tab is expanded before the cut", "abcdefgh\tij", 10, 8, {"abcdefgh  ", "      ij"}},
      {"stops between columns: the nearest column, at least one blank", "\tx\nab\tx\nabc\tx\n\t\tx", 20, 2.5,
       {"   x", "ab x", "abc  x", "     x"}},
      {"a character wider than a column is not parted", "abcd\uFF20x", 5, 4, {"abcd", "\uFF20x"}},
      {"a surrogate pair is one character", "abcd\U0001F600e", 5, 4, {"abcd", "\U0001F600e"}},
      {"a combining mark stays with its letter", "abcde\u0301fgh", 5, 4, {"abcde\u0301", "fgh"}},
      {"a character that takes no room stays before the cut", "abcde\u200Bfgh", 5, 4, {"abcde\u200B", "fgh"}},
      {"a line separator in a block starts a line", "abc\u2028defghijklmn", 10, 4, {"abc", "defghijklm", "n"}},
      {"letters outside ASCII take a column each", "\u010D\u0107\u017E\u0161\u0111 \u010C\u0106\u017D\u0160\u0110 x",
       10, 4, {"\u010D\u0107\u017E\u0161\u0111 ", "\u010C\u0106\u017D\u0160\u0110 x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<QTextDocument> paper = Cut(c.text, c.width, c.tabStop);
    const QStringList printed = PrintedLines(*paper);
    // For "the most lines decide" at width 9, all three lines of the group are cut after six
    // columns ("abcde ", "abcdef"). Each piece stays within 9 columns.
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(WithoutBlanksAndBreaks(paper->toRawText()), WithoutBlanksAndBreaks(c.text)) << "every character";
    // Every printed line, tab-expanded and measured by clusters, must fit the width.
    for (const QString& line : printed) EXPECT_LE(ColumnsOfLine(line), c.width) << line.toStdString();
  }
}

// The source has a left-aligned block, "plain " then "bold and long" in bold italic 30-pixel
// DejaVu Sans, and a right-aligned block "right". The cut must set every character in the 11-point
// print type while keeping bold and italic and each block's alignment.
TEST(CutIntoColumns, KeepsEachCharactersFormatInThePrintTypeAndEachLinesAlignment) {
  QTextDocument source;
  QTextCursor cursor(&source);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setFontItalic(true);
  bold.setFontFamilies({QStringLiteral("DejaVu Sans")});
  bold.setProperty(QTextFormat::FontPixelSize, 30);
  cursor.insertText(QStringLiteral("plain "));
  cursor.insertText(QStringLiteral("bold and long"), bold);
  QTextBlockFormat right;
  right.setAlignment(Qt::AlignRight);
  cursor.insertBlock(right, QTextCharFormat());
  cursor.insertText(QStringLiteral("right"), QTextCharFormat());

  PrintColumns columns;
  columns.Width = 10;
  columns.ColumnsOf = TestColumns;
  const QFont type(QStringLiteral("Courier New"), 11);
  const std::unique_ptr<QTextDocument> paper = CutIntoColumns(source, type, columns);
  ASSERT_EQ(PrintedLines(*paper), QStringList({"plain bold", " and long", "right"}));

  int boldCharacters = 0;
  for (QTextBlock block = paper->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      // Resolving against the paper's default font fills in the properties a fragment leaves
      // unset.
      const QFont font = it.fragment().charFormat().font().resolve(paper->defaultFont());
      SCOPED_TRACE(it.fragment().text().toStdString());
      EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
      EXPECT_EQ(font.pointSizeF(), 11.0);
      // A pixel size of -1 means the 30-pixel size of the source was not carried over.
      EXPECT_EQ(font.pixelSize(), -1);
      const bool wasBold = it.fragment().text().contains(QLatin1String("bold")) ||
                           it.fragment().text().contains(QLatin1String("long"));
      EXPECT_EQ(font.bold(), wasBold);
      EXPECT_EQ(font.italic(), wasBold);
      // The cut adds a line separator inside the bold run, so it is removed before counting. 13 is
      // the length of "bold and long".
      if (font.bold()) boldCharacters += it.fragment().text().remove(QChar::LineSeparator).size();
    }
  }
  EXPECT_EQ(boldCharacters, 13) << "the bold text on both printed lines";
  // Only the horizontal bits are compared for the first block; the last block must be exactly
  // right-aligned.
  EXPECT_EQ(paper->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  EXPECT_EQ(paper->lastBlock().blockFormat().alignment(), Qt::AlignRight);
}

// The printer the editor prints with, as a PDF file.
class PrintDevice : public ::testing::Test {
 protected:
  // Advance reads this printer's logicalDpiX, so the expected widths follow the resolution chosen
  // here.
  PrintDevice() : printer_(QPrinter::HighResolution) { printer_.setOutputFormat(QPrinter::PdfFormat); }
  QPrinter printer_;
};

// Liberation Mono, which stands for "Courier New", advances 1229/2048 of its
// size; DejaVu Sans Mono 1233/2048. The printer sets a type in whole dots.
constexpr double kCourierAdvance = 1229.0 / 2048;
constexpr double kDejaVuMonoAdvance = 1233.0 / 2048;
// The size in points becomes whole printer dots before the em fraction is applied. For example, 10
// points at 1200 dpi gives 166.67, rounded to 167 dots, and 167 × 1229/2048 ≈ 100.2 dots a
// character.
double Advance(double points, double perEm, const QPrinter& printer) {
  return std::round(points * printer.logicalDpiX() / 72) * perEm;
}

TEST_F(PrintDevice, TheCountIsTheWholeCharactersThatTheLineWidthHolds) {
  const QFont type(QStringLiteral("Courier New"), 10);
  const double advance = Advance(10, kCourierAdvance, printer_);
  QTextDocument text;
  for (const int characters : {1, 47, 76, 80, 119, 250, 600}) {
    SCOPED_TRACE(characters);
    // A page half a character wider than n characters holds n; half a character narrower holds n -
    // 1, but never fewer than 1.
    EXPECT_EQ(ColumnsOnPage(text, type, printer_, (characters + 0.5) * advance).Width, characters);
    EXPECT_EQ(ColumnsOnPage(text, type, printer_, (characters - 0.5) * advance).Width, std::max(1, characters - 1));
  }
  // Even a page too narrow for one character gets one column, so the count is never zero.
  EXPECT_EQ(ColumnsOnPage(text, type, printer_, advance / 2).Width, 1) << "a page narrower than a character";
  const QFont large(QStringLiteral("Courier New"), 24);
  // The count follows the type passed in: the same width in 24-point type holds the truncated
  // quotient of the larger advance.
  EXPECT_EQ(ColumnsOnPage(text, large, printer_, 80.5 * advance).Width,
            static_cast<int>(80.5 * advance / Advance(24, kCourierAdvance, printer_)))
      << "the larger type's whole advances";
}

TEST_F(PrintDevice, ACharacterTakesTheWholeColumnsItFills) {
  const QFont type(QStringLiteral("Courier New"), 10);
  // The page width only needs to be large; this test uses only ColumnsOf.
  const PrintColumns columns = ColumnsOnPage(QTextDocument(), type, printer_, 1e4);
  for (const char16_t* one : {u"0", u" ", u"W", u"\u00E9", u"\u010D", u"e\u0301", u"\u00A0"}) {
    EXPECT_EQ(columns.ColumnsOf(QString::fromUtf16(one)), 1) << QString::fromUtf16(one).toStdString();
  }
  // Zero-width space, byte-order mark and soft hyphen take no column.
  for (const char16_t none : {u'\u200B', u'\uFEFF', u'\u00AD'}) {
    EXPECT_EQ(columns.ColumnsOf(QString(QChar(none))), 0) << int(none);
  }
  // A character of a fallback font: never more room than its columns, and
  // less than a column to spare.
  const QFontMetricsF metrics(type, &printer_);
  // The digit's advance is the width of one column of the print type.
  const double digit = metrics.horizontalAdvance(QLatin1Char('0'));
  for (const char16_t* other : {u"\U0001F600", u"\u4E2D", u"\u2654"}) {
    const QString character = QString::fromUtf16(other);
    SCOPED_TRACE(character.toUcs4().value(0));
    const double wide = metrics.horizontalAdvance(character) / digit;
    // Together these bounds allow any whole number within a sixteenth below the measured width and
    // less than one column above it. A width of 1.03 digits passes with 1 or 2 columns.
    EXPECT_GE(columns.ColumnsOf(character), wide - 1.0 / 16);
    EXPECT_LT(columns.ColumnsOf(character), wide + 1);
  }
}

// The family and size of the most characters, kept when fixed-pitch; a
// proportional one gives way to the editor's family at its size.
TEST_F(PrintDevice, ThePrintTypeIsTheTextsOwnWhenFixedPitch) {
  const QFont fallback(QStringLiteral("Courier New"));
  struct Case {
    const char* what;
    QString family;
    int points;  // 0: in pixels, 15
    QString printed;
    double printedPoints;
  };
  // A 15-pixel size is turned into points through the screen's dpi; at 96 dpi that is 11.25
  // points.
  const double fifteenPixels = 15 * 72.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  const Case cases[] = {
      {"the editor's own", "Courier New", 10, "Courier New", 10},
      {"another fixed-pitch family", "DejaVu Sans Mono", 12, "DejaVu Sans Mono", 12},
      {"a proportional family", "DejaVu Sans", 14, "Courier New", 14},
      {"a size in pixels: as on the screen", "Courier New", 0, "Courier New", fifteenPixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTextDocument text;
    QFont font(c.family);
    if (c.points > 0) {
      font.setPointSize(c.points);
    } else {
      font.setPixelSize(15);
    }
    text.setDefaultFont(font);
    text.setPlainText(QStringLiteral("most of the text\n"));
    // A few characters in another type do not decide.
    QTextCursor cursor(&text);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat other;
    other.setFontFamilies({QStringLiteral("DejaVu Serif")});
    other.setFontPointSize(30);
    // Five characters in 30-point DejaVu Serif, against the sixteen of the default font, must not
    // change the chosen family or size.
    cursor.insertText(QStringLiteral("other"), other);
    const QFont type = PrintType(text, fallback, printer_);
    EXPECT_EQ(type.family(), c.printed);
    EXPECT_NEAR(type.pointSizeF(), c.printedPoints, 0.05);
  }
  // The type's advances on the printer, from the families' own metrics.
  QTextDocument mono;
  mono.setDefaultFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
  const QFontMetricsF metrics(PrintType(mono, fallback, printer_), &printer_);
  // A tolerance of 0.1 dot checks that the printer measures the chosen type with the advance of
  // its own family.
  EXPECT_NEAR(metrics.horizontalAdvance(QLatin1Char('0')), Advance(12, kDejaVuMonoAdvance, printer_), 0.1);
}

}  // namespace
}  // namespace svx::test

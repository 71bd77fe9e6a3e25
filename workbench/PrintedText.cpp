#include "PrintedText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace svx {

namespace {

// Fixed-pitch as drawn on the device: a narrow, a wide, a digit, a point and
// a blank all advance alike.
bool IsFixedPitch(const QFont& font, const QPaintDevice& device) {
  const QFontMetricsF metrics(font, &device);
  const qreal digit = metrics.horizontalAdvance(QLatin1Char('0'));
  if (!(digit > 0)) return false;
  for (const char c : {'i', 'W', 'm', '.', ' '}) {
    if (std::abs(metrics.horizontalAdvance(QLatin1Char(c)) - digit) > digit / 64) return false;
  }
  return true;
}

// The size asked for, in points; one in pixels as large as on the screen.
qreal Points(const QFont& font) { return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF(); }

QFont TypeOf(const QString& family, qreal points) {
  QFont type(family);
  type.setStyleHint(QFont::TypeWriter);
  type.setPointSizeF(points);
  return type;
}

// A fragment's format on paper: its own weight, slant, lines and colour, in
// the print type's family and size.
QTextCharFormat OnPaper(QTextCharFormat format, const QFont& type) {
  for (const int property : {QTextFormat::FontFamily, QTextFormat::FontStyleName, QTextFormat::FontPixelSize,
                             QTextFormat::FontLetterSpacing, QTextFormat::FontLetterSpacingType,
                             QTextFormat::FontWordSpacing, QTextFormat::FontStretch, QTextFormat::FontSizeAdjustment}) {
    format.clearProperty(property);
  }
  format.setFontFamilies(QStringList{type.family()});
  format.setFontStyleHint(QFont::TypeWriter);
  format.setFontPointSize(type.pointSizeF());
  return format;
}

// One character (grapheme cluster) of a line, where it stands on paper.
struct Cell {
  int Fragment;     // whose text and format it has
  qsizetype From;   // in the fragment's text; a blank of a tab: -1
  qsizetype Length;
  int Column;       // from the start of the line, tabs expanded
  int Width;        // columns
  bool Blank;
};

// A line of the text: a block, or the part of one after a line separator.
struct Line {
  int Block;  // in the writer's blocks
  std::vector<Cell> Cells;
  int End = 0;  // the column after its last character that is not a blank
};

// Writes the text into the paper copy, a group of adjacent lines with
// characters (a table with its heading) at a time: every line of a group is
// cut at the same columns.
class PaperWriter {
 public:
  PaperWriter(QTextDocument& paper, const QFont& type, const PrintColumns& columns)
      : out_(&paper), type_(type), columns_(columns) {}

  void AddBlock(const QTextBlock& block) {
    blocks_.push_back(block);
    Line line{static_cast<int>(blocks_.size()) - 1, {}, 0};
    qreal shown = 0;  // where the screen shows the next character, in columns
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      formats_.push_back(OnPaper(fragment.charFormat(), type_));
      texts_.push_back(fragment.text());
      const int index = static_cast<int>(texts_.size()) - 1;
      const QString& text = texts_.back();
      QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
      qsizetype from = 0;
      for (qsizetype to = clusters.toNextBoundary(); to > from; from = to, to = clusters.toNextBoundary()) {
        const QStringView cluster = QStringView(text).sliced(from, to - from);
        const char16_t single = cluster.size() == 1 ? cluster[0].unicode() : 0;
        const int column = ColumnAfter(line);
        if (single == u'\u2028') {
          // A line end inside the block: the next line starts at column 0.
          AddLine(std::move(line));
          line = Line{static_cast<int>(blocks_.size()) - 1, {}, 0};
          shown = 0;
        } else if (single == u'\t') {
          // The blanks up to the column nearest the screen's next stop; at
          // least one, for a tab separates.
          const qreal stop = (std::floor(shown / columns_.TabStop + 1e-9) + 1) * columns_.TabStop;
          const int blanks = std::max(1, static_cast<int>(std::lround(stop)) - column);
          for (int i = 0; i < blanks; ++i) line.Cells.push_back({index, -1, 1, column + i, 1, true});
          shown = stop;
        } else {
          const bool blank = single == u' ';
          const int width = columns_.ColumnsOf(cluster);
          line.Cells.push_back({index, from, to - from, column, width, blank});
          if (!blank) line.End = column + width;
          shown += width;
        }
      }
    }
    AddLine(std::move(line));
  }

  void Finish() { WriteGroup(); }

 private:
  static int ColumnAfter(const Line& line) {
    return line.Cells.empty() ? 0 : line.Cells.back().Column + line.Cells.back().Width;
  }

  // A line without characters but blanks ends a group and stands alone.
  void AddLine(Line line) {
    if (line.End == 0) {
      WriteGroup();
      group_.push_back(std::move(line));
      WriteGroup();
    } else {
      group_.push_back(std::move(line));
    }
  }

  // Whether a cut before `column` parts two characters of a word of the
  // line, or one character that is wider than a column.
  static bool Parts(const std::vector<char>& taken, int column) {
    if (column <= 0 || column >= static_cast<int>(taken.size())) return false;
    return taken[column] == 2 || (taken[column] != 0 && taken[column - 1] != 0);
  }

  // The columns where the group's lines are cut: each at most the count
  // after the one before, in its last half, at the last column where the
  // most lines have no word parted. A line that a cut there must part (a
  // run without blanks) has no say.
  std::vector<int> Cuts() const {
    const int width = columns_.Width;
    int end = 0;
    std::vector<std::vector<char>> taken(group_.size());  // per column: 0 blank, 1 a character, 2 its continuation
    for (std::size_t i = 0; i < group_.size(); ++i) {
      end = std::max(end, group_[i].End);
      taken[i].assign(group_[i].End, 0);
      for (const Cell& cell : group_[i].Cells) {
        if (cell.Blank || cell.Width == 0 || cell.Column >= group_[i].End) continue;
        taken[i][cell.Column] = 1;
        for (int c = cell.Column + 1; c < cell.Column + cell.Width; ++c) taken[i][c] = 2;
      }
    }
    std::vector<int> cuts;
    for (int from = 0; end - from > width;) {
      const int low = from + width / 2 + 1;
      const int high = from + width;
      std::vector<int> agreeing(high - low + 1, 0);
      for (const std::vector<char>& line : taken) {
        bool any = false;
        for (int c = low; c <= high && !any; ++c) any = !Parts(line, c);
        if (!any) continue;
        for (int c = low; c <= high; ++c) agreeing[c - low] += Parts(line, c) ? 0 : 1;
      }
      // The last column where the most lines agree.
      int cut = high;
      for (int c = high; c >= low; --c) {
        if (agreeing[c - low] > agreeing[cut - low]) cut = c;
      }
      cuts.push_back(cut);
      from = cut;
    }
    return cuts;
  }

  // The printed line of `cell` among the parts that `cuts` make: one wider
  // than a column that a cut would part goes after it, one that takes no
  // room stays with the character before it.
  static int PartOf(const Cell& cell, const std::vector<int>& cuts) {
    const int last = cell.Width > 0 ? cell.Column + cell.Width - 1 : cell.Column - 1;
    return static_cast<int>(std::upper_bound(cuts.begin(), cuts.end(), last) - cuts.begin());
  }

  void WriteGroup() {
    const std::vector<int> cuts = Cuts();
    // A part blank in every line of the group is not printed: the parts
    // after it stand under one another all the same.
    std::vector<bool> printed(cuts.size() + 1, false);
    printed[0] = true;
    for (const Line& line : group_) {
      for (const Cell& cell : line.Cells) {
        if (!cell.Blank) printed[PartOf(cell, cuts)] = true;
      }
    }
    for (const Line& line : group_) Write(line, cuts, printed);
    group_.clear();
  }

  // Every printed line is a block of its own: a page draws whole blocks, and
  // none runs on from the page before.
  void StartPrintedLine(const QTextBlock& block) {
    Flush();
    if (started_) {
      out_.insertBlock(block.blockFormat(), OnPaper(block.charFormat(), type_));
    } else {
      out_.setBlockFormat(block.blockFormat());
      out_.setBlockCharFormat(OnPaper(block.charFormat(), type_));
      started_ = true;
    }
  }

  void Write(const Line& line, const std::vector<int>& cuts, const std::vector<bool>& printed) {
    const QTextBlock& block = blocks_[line.Block];
    StartPrintedLine(block);
    // Blanks after the line's last character that would fill printed lines
    // of their own, or run past the page, are left out.
    int lastPart = 0;
    for (const Cell& cell : line.Cells) {
      if (!cell.Blank) lastPart = PartOf(cell, cuts);
    }
    const int lastEnd = (lastPart > 0 ? cuts[lastPart - 1] : 0) + columns_.Width;
    int part = 0;
    for (const Cell& cell : line.Cells) {
      const int cellPart = std::max(part, PartOf(cell, cuts));
      if (cell.Blank && (cellPart > lastPart || cell.Column >= lastEnd || !printed[cellPart])) continue;
      for (; part < cellPart; ++part) {
        if (printed[part + 1]) StartPrintedLine(block);
      }
      if (cell.Fragment != format_) {
        Flush();
        format_ = cell.Fragment;
      }
      if (cell.From < 0) {
        text_ += QLatin1Char(' ');
      } else {
        text_ += QStringView(texts_[cell.Fragment]).sliced(cell.From, cell.Length);
      }
    }
    Flush();
  }

  void Flush() {
    if (text_.isEmpty()) return;
    out_.insertText(text_, formats_[format_]);
    text_.clear();
  }

  QTextCursor out_;
  const QFont& type_;
  const PrintColumns& columns_;
  std::vector<Line> group_;
  std::vector<QTextBlock> blocks_;
  std::vector<QTextCharFormat> formats_;  // of the text's fragments, on paper
  std::vector<QString> texts_;            // of the text's fragments
  int format_ = 0;                        // the fragment whose format text_ has
  QString text_;                          // not yet written
  bool started_ = false;
};

}  // namespace

QFont PrintType(const QTextDocument& text, const QFont& fallback, const QPaintDevice& device) {
  // The family and size of the most characters, the first of them on a tie.
  QMap<std::pair<QString, qreal>, qsizetype> counts;
  std::pair<QString, qreal> most;
  qsizetype mostCount = -1;
  for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QFont shown = it.fragment().charFormat().font().resolve(text.defaultFont());
      const std::pair<QString, qreal> key{shown.family(), Points(shown)};
      const qsizetype count = counts[key] += it.fragment().length();
      if (count > mostCount) {
        mostCount = count;
        most = key;
      }
    }
  }
  if (mostCount < 0) most = {text.defaultFont().family(), Points(text.defaultFont())};
  const qreal points = most.second > 0 ? most.second : 10;

  for (const QString& family :
       {most.first, fallback.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()}) {
    const QFont type = TypeOf(family, points);
    if (IsFixedPitch(type, device)) return type;
  }
  return TypeOf(fallback.family(), points);
}

PrintColumns ColumnsOnPage(const QTextDocument& text, const QFont& type, const QPaintDevice& device,
                           qreal lineWidth) {
  PrintColumns columns;
  const QFontMetricsF metrics(type, &device);
  const qreal digit = std::max(metrics.horizontalAdvance(QLatin1Char('0')), qreal(1e-3));

  // The count from the layout that draws the lines: a printed line of that
  // many digits is never wrapped again.
  const qsizetype guess = std::clamp<qsizetype>(static_cast<qsizetype>(lineWidth / digit), 0, 100000);
  QTextLayout probe(QString(guess + 16, QLatin1Char('0')), type, &device);
  QTextOption anywhere;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  probe.setTextOption(anywhere);
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLineWidth(lineWidth);
  probe.endLayout();
  columns.Width = std::max(1, line.textLength());

  const qreal stopPixels = text.defaultTextOption().tabStopDistance();
  const qreal onScreen = QFontMetricsF(type).horizontalAdvance(QLatin1Char(' '));
  columns.TabStop = onScreen > 0 && stopPixels > 0 ? std::max(stopPixels / onScreen, qreal(1)) : 8;

  // A character of a fallback font may be wider than the type's: it takes
  // the whole columns it fills, so that a printed line never outgrows the
  // page (1/16 of a column is the rounding of the advances).
  struct Known {
    std::array<int, 256> Latin1;  // -1: not measured yet
    QHash<QString, int> Others;
  };
  auto known = std::make_shared<Known>();
  known->Latin1.fill(-1);
  columns.ColumnsOf = [metrics, digit, known](QStringView cluster) {
    auto measure = [&] {
      return std::max(0, static_cast<int>(std::ceil(metrics.horizontalAdvance(cluster.toString()) / digit - 1.0 / 16)));
    };
    if (cluster.size() == 1 && cluster[0].unicode() < 256) {
      int& width = known->Latin1[cluster[0].unicode()];
      if (width < 0) width = measure();
      return width;
    }
    const QString key = cluster.toString();
    auto it = known->Others.constFind(key);
    if (it == known->Others.constEnd()) it = known->Others.insert(key, measure());
    return *it;
  };
  return columns;
}

std::unique_ptr<QTextDocument> CutIntoColumns(const QTextDocument& text, const QFont& type,
                                              const PrintColumns& columns) {
  auto paper = std::make_unique<QTextDocument>();
  paper->setUndoRedoEnabled(false);
  paper->setDefaultFont(type);
  paper->setDocumentMargin(0);
  QTextOption option = text.defaultTextOption();
  // A character wider than the type's never runs off the page.
  option.setWrapMode(QTextOption::WrapAnywhere);
  paper->setDefaultTextOption(option);

  PaperWriter writer(*paper, type, columns);
  for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) writer.AddBlock(block);
  writer.Finish();
  return paper;
}

void PrintInColumns(const QTextDocument& text, const QFont& fallback, QPrinter& printer) {
  // A printer without margins gets 2 mm, as Qt's own print of a text gives
  // it.
  if (printer.pageLayout().margins(QPageLayout::Millimeter).isNull()) {
    printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
  }
  QPainter painter;
  if (!painter.begin(&printer)) return;

  const QFont type = PrintType(text, fallback, printer);
  const qreal across = 2 / 2.54 * printer.logicalDpiX();
  const qreal down = 2 / 2.54 * printer.logicalDpiY();
  const QSizeF body(printer.width() - 2 * across, printer.height() - 2 * down);
  const std::unique_ptr<QTextDocument> paper =
      CutIntoColumns(text, type, ColumnsOnPage(text, type, printer, body.width()));
  paper->documentLayout()->setPaintDevice(&printer);
  paper->setPageSize(body);

  const QPageRanges ranges = printer.pageRanges();
  const int pages = paper->pageCount();
  const int first = ranges.isEmpty() ? 1 : std::max(1, ranges.firstPage());
  const int last = ranges.isEmpty() ? pages : std::min(pages, ranges.lastPage());
  const QFontMetricsF numberMetrics(type, &printer);
  const qreal halfLine = numberMetrics.height() / 2;
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::black);
  bool started = false;
  for (int page = first; page <= last; ++page) {
    if (!ranges.isEmpty() && !ranges.contains(page)) continue;
    if (started && !printer.newPage()) return;
    started = true;

    const qreal top = (page - 1) * body.height();
    painter.save();
    painter.translate(across, down - top);
    // The whole width of the paint area: a line is never clipped at the
    // margin. A page draws the lines that start on it: the last line of the
    // page before may reach into it by its leading.
    const QRectF sheet(-across, top, printer.width(), body.height());
    painter.setClipRect(sheet);
    context.clip = sheet.adjusted(0, halfLine, 0, -halfLine);
    paper->documentLayout()->draw(&painter, context);
    painter.restore();

    // The number below the text's right corner.
    const QString number = QString::number(page);
    painter.setFont(type);
    painter.drawText(QPointF(across + body.width() - numberMetrics.horizontalAdvance(number),
                             down + body.height() + numberMetrics.ascent() + 5 * printer.logicalDpiY() / 72.0),
                     number);
  }
}

}  // namespace svx

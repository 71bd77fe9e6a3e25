// The editor's text on paper, in columns. A line wider than the page is cut
// into printed lines of at most the page's width in a fixed-pitch type, a
// count of characters that the paper and the orientation chosen set, and the
// lines of a group without an empty line between them, a table with its
// heading, are cut at the same columns: the continued parts of the heading
// and of its rows stand under one another, and a cut falls between two values
// wherever the lines allow, so that no number is printed in two pieces.
#pragma once

#include <QFont>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <memory>

class QPaintDevice;
class QPrinter;
class QTextDocument;

namespace svx {

// How the printed lines are filled.
struct PrintColumns {
  int Width = 80;  // characters a printed line holds
  // The distance of the tab stops, in columns; the screen's stops need not
  // fall on whole columns.
  qreal TabStop = 8;
  // The columns that one character (a grapheme cluster) takes on paper: 0
  // for one that takes no room, 2 for one about twice as wide as a digit.
  std::function<int(QStringView)> ColumnsOf;
};

// The type a text is printed in: the family and size that most of its
// characters show, when that family is fixed-pitch on `device`; else
// `fallback`'s family at that size. Sizes in pixels become the points that
// they are on the screen.
QFont PrintType(const QTextDocument& text, const QFont& fallback, const QPaintDevice& device);

// How `type` fills a line of `lineWidth` pixels of `device`, with the tab
// stops that the editor of `text` shows on the screen.
PrintColumns ColumnsOnPage(const QTextDocument& text, const QFont& type, const QPaintDevice& device,
                           qreal lineWidth);

// A copy of `text` cut into printed lines, each a block of its own. Tabs
// become the blanks up to the column nearest the screen's tab stop, at least
// one. The cuts of a group of adjacent lines that hold more than blanks lie at
// most `columns.Width` columns apart, each in the last half of its part, at
// the last column where the most lines have no word parted (a line that
// every such column would part has no say); a character is never parted.
// A part blank in every line is left out, and so are the blanks at the end
// of a line that would fill printed lines of their own or run past the page.
// Every character keeps its format, in `type`'s family and size; every line
// keeps its alignment.
std::unique_ptr<QTextDocument> CutIntoColumns(const QTextDocument& text, const QFont& type,
                                              const PrintColumns& columns);

// Prints `text` cut into columns in its print type (`fallback` for a family
// that is not fixed-pitch), 2 cm inside the page's paint area, with each
// page's number below its right corner; the page range chosen in the print
// dialog is kept.
void PrintInColumns(const QTextDocument& text, const QFont& fallback, QPrinter& printer);

}  // namespace svx

// A string grid as the forms use it: one fixed row and one fixed column
// around editable text cells, addressed as Cells(col, row) with row 0 and
// column 0 the fixed ones. The fixed row is the table's horizontal header,
// the fixed column its vertical header, and the corner shows the text of
// cell (0, 0), so that both stay in place while the cells scroll.
#pragma once

#include <QColor>
#include <QString>
#include <QTableWidget>

#include <functional>

class QAbstractButton;

namespace svx {

class TStringGrid : public QTableWidget {
  Q_OBJECT

 public:
  explicit TStringGrid(QWidget* parent = nullptr);

  // Counts with the fixed row and column, as the class library counts.
  int ColCount() const { return columnCount() + 1; }
  void SetColCount(int count);
  int RowCount() const { return rowCount() + 1; }
  void SetRowCount(int count);

  // Column 0 of a row without a text of its own shows the row's number.
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);

  // Column 0 is the fixed column; the others are the table's columns.
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  void SetDefaultColWidth(int width);
  void SetDefaultRowHeight(int height);
  void SetFixedColor(const QColor& color);
  // The font of the cells and of the fixed row and column.
  void SetGridFont(const QFont& font);

  // Column `col` (1 or more) leaves the grid with all its cells.
  void DeleteColumn(int col);
  // A new empty row at `row` (1 or more); the rows below move down and the
  // last row's cells are dropped, so the row count stays.
  void InsertRow(int row);
  // Empties the cells of columns 1 and beyond in `row`.
  void ClearRow(int row);
  // True when a cell of `row` from column `fromCol` on holds text.
  bool RowHasText(int row, int fromCol = 1) const;

  // A cell that the user has changed (not the program).
  std::function<void()> OnEdited;

  // Typing never searches the grid for a cell's text: every key belongs to
  // the cell being edited.
  void keyboardSearch(const QString& search) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void UpdateStyle();
  // The width the fixed column needs to show its highest row number whole.
  int RowNumberWidth() const;

  QAbstractButton* corner_ = nullptr;
  QString cornerText_;
  QColor fixedColor_{Qt::lightGray};
  int programWrites_ = 0;
  QPersistentModelIndex pressedCurrent_;
};

}  // namespace svx

/*
 * Maps the grid's Cells(col, row) addressing onto a QTableWidget shifted by one: row 0 lives in
 * the horizontal header items, column 0 in the vertical header items, and cell (0, 0) in
 * cornerText_, which the event filter paints onto the corner button. Every program-side change
 * raises programWrites_ around its table calls, so the itemChanged handler passes only the user's
 * edits on to OnEdited. mousePressEvent and mouseReleaseEvent work as a pair: the press remembers
 * a plain click on the already-current cell, and the release opens that cell's editor.
 */
#include "StringGrid.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include <algorithm>

namespace svx {

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
  // Editing is always on. A click on the current cell opens its editor at
  // once (mouseReleaseEvent): the view's own way waits a double-click time,
  // and the keys typed meanwhile would be lost or search the column.
  setEditTriggers(QAbstractItemView::EditTriggers(QAbstractItemView::AllEditTriggers) &
                  ~QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked));
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setWordWrap(false);
  for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(8);
  }
  // Set after the loop, so rows keep one fixed height and only columns can be dragged wider.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The first direct child button is taken as the corner; without one the corner text is still
  // kept but never drawn.
  corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (corner_ != nullptr) corner_->installEventFilter(this);
  UpdateStyle();
  // itemChanged also fires for the program's own writes; the counter at zero is what tells a user
  // edit apart.
  connect(this, &QTableWidget::itemChanged, this, [this] {
    if (programWrites_ == 0 && OnEdited) OnEdited();
  });
}

// The count includes the fixed column: SetColCount(5) gives 4 table columns, ColCount() returns 5
// again, and any count up to 1 gives none.
void TStringGrid::SetColCount(int count) { setColumnCount(std::max(count - 1, 0)); }

void TStringGrid::SetRowCount(int count) { setRowCount(std::max(count - 1, 0)); }

// Grid coordinates are one past the table's: Cells(2, 3) reads item(2, 1).
QString TStringGrid::Cells(int col, int row) const {
  if (col == 0 && row == 0) return cornerText_;
  if (row == 0) {
    const QTableWidgetItem* h = horizontalHeaderItem(col - 1);
    return h != nullptr ? h->text() : QString();
  }
  if (col == 0) {
    const QTableWidgetItem* h = verticalHeaderItem(row - 1);
    return h != nullptr ? h->text() : QString::number(row);
  }
  const QTableWidgetItem* cell = item(row - 1, col - 1);
  return cell != nullptr ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  // A cell outside the grid holds nothing: the table would not take an item
  // made for it, and the item would never be freed.
  if (col < 0 || row < 0 || col > columnCount() || row > rowCount()) return;
  ++programWrites_;
  if (col == 0 && row == 0) {
    cornerText_ = text;
    if (corner_ != nullptr) corner_->update();
  } else if (row == 0) {
    if (QTableWidgetItem* h = horizontalHeaderItem(col - 1)) {
      h->setText(text);
    } else {
      setHorizontalHeaderItem(col - 1, new QTableWidgetItem(text));
    }
  } else if (col == 0) {
    if (QTableWidgetItem* h = verticalHeaderItem(row - 1)) {
      h->setText(text);
    } else {
      setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
    }
  } else if (QTableWidgetItem* cell = item(row - 1, col - 1)) {
    cell->setText(text);
  } else if (!text.isEmpty()) {
    setItem(row - 1, col - 1, new QTableWidgetItem(text));
  }
  --programWrites_;
}

int TStringGrid::ColWidth(int col) const {
  return col == 0 ? verticalHeader()->width() : columnWidth(col - 1);
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col == 0) {
    // Never narrower than the widest row number, so the numbers stay whole.
    verticalHeader()->setFixedWidth(std::max(width, RowNumberWidth()));
  } else {
    setColumnWidth(col - 1, width);
  }
}

void TStringGrid::SetDefaultColWidth(int width) {
  horizontalHeader()->setDefaultSectionSize(width);
  for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, width);
}

void TStringGrid::SetDefaultRowHeight(int height) {
  // The minimum is only ever lowered, so a height below the current minimum is not raised to it;
  // the header row is 2 px taller than a cell row.
  verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
  verticalHeader()->setDefaultSectionSize(height);
  horizontalHeader()->setFixedHeight(height + 2);
}

void TStringGrid::SetFixedColor(const QColor& color) {
  fixedColor_ = color;
  UpdateStyle();
}

void TStringGrid::SetGridFont(const QFont& font) {
  setFont(font);
  // The styled headers keep a font of their own unless they are given this one.
  horizontalHeader()->setFont(font);
  verticalHeader()->setFont(font);
  if (corner_ != nullptr) corner_->setFont(font);
}

void TStringGrid::DeleteColumn(int col) {
  ++programWrites_;
  removeColumn(col - 1);
  --programWrites_;
}

void TStringGrid::InsertRow(int row) {
  ++programWrites_;
  const int rows = rowCount();
  // The insert makes one extra row, and removing at the old count drops the old last row: 10 rows,
  // InsertRow(3) inserts at index 2, then removes index 10.
  insertRow(row - 1);
  removeRow(rows);
  --programWrites_;
}

void TStringGrid::ClearRow(int row) {
  ++programWrites_;
  // takeItem hands each item over to the caller, and delete frees it; the row's header text stays.
  for (int c = 0; c < columnCount(); ++c) delete takeItem(row - 1, c);
  --programWrites_;
}

bool TStringGrid::RowHasText(int row, int fromCol) const {
  // fromCol is a grid column, so table column fromCol - 1.
  for (int c = fromCol - 1; c < columnCount(); ++c) {
    const QTableWidgetItem* cell = item(row - 1, c);
    if (cell != nullptr && !cell->text().isEmpty()) return true;
  }
  return false;
}

int TStringGrid::RowNumberWidth() const {
  // Measured as the header measures its sections (in bold), for the widest
  // of the row numbers (digits differ in width, and so do their pairs).
  const QHeaderView* header = verticalHeader();
  QFont bold = header->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  QString widest;
  int widestWidth = -1;
  // With no rows, widest stays empty and the size is that of an empty section.
  for (int row = 1; row <= rowCount(); ++row) {
    const QString number = QString::number(row);
    const int width = metrics.size(0, number).width();
    if (width > widestWidth) {
      widest = number;
      widestWidth = width;
    }
  }
  QStyleOptionHeader option;
  option.initFrom(header);
  option.orientation = Qt::Vertical;
  option.fontMetrics = metrics;
  option.text = widest;
  return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

void TStringGrid::keyboardSearch(const QString& /*search*/) {}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex current = currentIndex();
  QTableWidget::mousePressEvent(event);
  const bool plainClick = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
  const QModelIndex at = indexAt(event->position().toPoint());
  // Only a plain left press on the cell that was current before the press is kept, so a first
  // click selects a cell and a second click edits it.
  pressedCurrent_ = plainClick && at.isValid() && at == current ? QPersistentModelIndex(at) : QPersistentModelIndex();
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPersistentModelIndex pressed = pressedCurrent_;
  pressedCurrent_ = QPersistentModelIndex();
  QTableWidget::mouseReleaseEvent(event);
  // An editor that the view has already opened is left alone.
  if (!pressed.isValid() || state() == QAbstractItemView::EditingState) return;
  if (indexAt(event->position().toPoint()) == pressed && currentIndex() == pressed) edit(pressed);
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
  // Everything but the corner's paint events goes on to the table's own handling.
  if (watched != corner_ || event->type() != QEvent::Paint) return QTableWidget::eventFilter(watched, event);
  // The corner is the fixed cell (0, 0): a header section with its text.
  QStylePainter painter(corner_);
  QStyleOptionHeader option;
  option.initFrom(corner_);
  option.rect = corner_->rect();
  option.text = cornerText_;
  option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.position = QStyleOptionHeader::OnlyOneSection;
  painter.drawControl(QStyle::CE_Header, option);
  // True stops the button's own painting over this one.
  return true;
}

void TStringGrid::UpdateStyle() {
  // Flat fixed cells in their colour with a thin line between them, as the class library draws them.
  const QString fixed = QStringLiteral(
                            "background-color: %1; color: black; border: none;"
                            " border-right: 1px solid #808080; border-bottom: 1px solid #808080; padding-left: 2px;")
                            .arg(fixedColor_.name());
  // Header sections and the corner get the same look.
  setStyleSheet(QStringLiteral("QHeaderView::section { %1 } QTableCornerButton::section { %1 }").arg(fixed));
}

}  // namespace svx

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "StringGrid.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

// A grid as the data-entry window makes its data grid: 3300 numbered rows
// and a fixed column 26 pixels wide, shown in a window of its own.
class StringGridTest : public ::testing::Test {
 protected:
  StringGridTest() {
    grid_.SetRowCount(3301);
    grid_.SetColCount(3);
    grid_.SetColWidth(0, 26);
    grid_.SetDefaultRowHeight(16);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    grid_.SetGridFont(font);
    grid_.SetColWidth(0, 26);
    grid_.resize(329, 360);
    grid_.show();
    grid_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&grid_));
  }

  QPoint CellCentre(int col, int row) const {
    return grid_.visualRect(grid_.model()->index(row - 1, col - 1)).center();
  }
  void Click(int col, int row) {
    QTest::mouseClick(grid_.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(col, row));
  }
  // The editor of the cell being edited, if any.
  QLineEdit* OpenEditor() {
    for (QLineEdit* editor : grid_.findChildren<QLineEdit*>()) {
      if (editor->isVisible()) return editor;
    }
    return nullptr;
  }
  // The keys go where the keyboard would send them: to the cell's editor
  // while it is open, else to the grid.
  QWidget* KeyTarget() {
    QLineEdit* editor = OpenEditor();
    return editor != nullptr ? static_cast<QWidget*>(editor) : &grid_;
  }
  void TypeKeys(const QString& text) {
    for (QChar c : text) QTest::keyClick(KeyTarget(), c.toLatin1());
  }
  // Return ends the edit; the grid takes the text once the events are handled.
  void PressReturn() {
    QTest::keyClick(KeyTarget(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }

  TStringGrid grid_;
};

TEST_F(StringGridTest, TypingRightAfterAClickOnTheCurrentCellLandsWholeInThatCell) {
  // Texts below that begin as the typed ones do, which a search by typing
  // would jump to.
  grid_.SetCells(1, 5, QStringLiteral("9.5"));
  grid_.SetCells(1, 7, QStringLiteral("43"));
  grid_.SetCells(1, 8, QStringLiteral("876"));
  const QString typed[] = {QStringLiteral("9.876543"), QStringLiteral("9.999"), QStringLiteral("43"),
                           QStringLiteral("1,5")};
  for (const QString& text : typed) {
    SCOPED_TRACE(text.toStdString());
    // The cell becomes current and its editor closes again with Return.
    Click(1, 2);
    TypeKeys(QStringLiteral("0"));
    PressReturn();
    ASSERT_EQ(grid_.currentIndex(), grid_.model()->index(1, 0));
    ASSERT_EQ(OpenEditor(), nullptr);
    // No waiting between the click and the first key.
    Click(1, 2);
    TypeKeys(text);
    PressReturn();
    EXPECT_EQ(grid_.Cells(1, 2), text);
    EXPECT_EQ(grid_.currentIndex(), grid_.model()->index(1, 0)) << "the current cell stays";
    EXPECT_EQ(grid_.Cells(1, 3), QString()) << "nothing written into the row below";
    EXPECT_EQ(grid_.Cells(1, 5), QStringLiteral("9.5"));
    EXPECT_EQ(grid_.Cells(1, 7), QStringLiteral("43"));
    EXPECT_EQ(grid_.Cells(1, 8), QStringLiteral("876"));
  }
}

TEST_F(StringGridTest, AClickOnAnotherCellEditsThatCellAtOnce) {
  Click(2, 4);
  TypeKeys(QStringLiteral("0.0025"));
  PressReturn();
  EXPECT_EQ(grid_.Cells(2, 4), QStringLiteral("0.0025"));
}

TEST_F(StringGridTest, TheFixedColumnShowsTheHighestRowNumberWhole) {
  // The width the header itself asks for its sections, the last of them
  // "3300" among them.
  EXPECT_EQ(grid_.Cells(0, 3300), QStringLiteral("3300"));
  EXPECT_GE(grid_.ColWidth(0), grid_.verticalHeader()->sizeHint().width());
  EXPECT_GE(grid_.ColWidth(0), 26) << "never narrower than asked";
  // A wider column stays as wide as asked.
  grid_.SetColWidth(0, 80);
  EXPECT_EQ(grid_.ColWidth(0), 80);
}

TEST_F(StringGridTest, ACellOutsideTheGridHoldsNothing) {
  TStringGrid empty;
  empty.SetCells(1, 0, QStringLiteral("Log BETA"));
  empty.SetCells(2, 3, QStringLiteral("7.5"));
  empty.SetCells(0, 4, QStringLiteral("ML"));
  EXPECT_EQ(empty.Cells(1, 0), QString());
  EXPECT_EQ(empty.Cells(2, 3), QString());
  empty.SetColCount(3);
  empty.SetRowCount(5);
  EXPECT_EQ(empty.Cells(1, 0), QString()) << "nothing was kept for later";
  EXPECT_EQ(empty.Cells(2, 3), QString());
  EXPECT_EQ(empty.Cells(0, 4), QStringLiteral("4"));
  empty.SetCells(1, 0, QStringLiteral("Log BETA"));
  empty.SetCells(2, 3, QStringLiteral("7.5"));
  EXPECT_EQ(empty.Cells(1, 0), QStringLiteral("Log BETA"));
  EXPECT_EQ(empty.Cells(2, 3), QStringLiteral("7.5"));
}

}  // namespace
}  // namespace svx::test

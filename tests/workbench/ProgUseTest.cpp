/*
 * Checks the start-up screen that names the program: its title, fixed size and logo placement, the
 * texts and fonts of its labels, that the purpose lines fit within the window's width, and that
 * its OK button accepts and hides the dialog.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "ProgUse.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

TEST(TUseProgForm, TextsAndLayout) {
  TUseProgForm screen;
  EXPECT_EQ(screen.windowTitle(), QStringLiteral("Start Solvarix"));
  // The window is 398 wide, narrower than the 400-wide logo, so the width check further down
  // measures each text against the window and not against the picture.
  EXPECT_EQ(screen.size(), QSize(398, 474));
  EXPECT_EQ(screen.ImageLogo->pixmap().size(), QSize(400, 300));
  EXPECT_EQ(screen.ImageLogo->pos(), QPoint(0, 0));
  const std::pair<QLabel*, const char*> texts[] = {
      {screen.Label7, "Build 15.05.2011"},
      {screen.Label2, "Calculation of stability constants"},
      {screen.Label3, "and related values using experimental measurements"},
  };
  for (const auto& [label, text] : texts) EXPECT_EQ(label->text(), QString::fromLatin1(text));
  // Both purpose lines must be sized in pixels: a font sized in points makes QFont::pixelSize()
  // return -1, which fails this check.
  for (QLabel* blue : {screen.Label2, screen.Label3}) EXPECT_EQ(blue->font().pixelSize(), 16);
  EXPECT_TRUE(screen.Label5->isHidden());
  EXPECT_FALSE(screen.Label4->text().isEmpty());
  EXPECT_FALSE(screen.Label6->text().isEmpty());
  EXPECT_FALSE(screen.Label8->text().isEmpty());
  EXPECT_EQ(screen.BitBtnOk->text(), QStringLiteral("OK"));
  EXPECT_TRUE(screen.BitBtnOk->font().bold());
  // The lines of purpose fit the window's width.
  for (QLabel* l : {screen.Label2, screen.Label3, screen.Label4}) {
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), screen.width()) << l->text().toStdString();
  }
}

TEST(TUseProgForm, OkClosesTheScreen) {
  TUseProgForm screen;
  screen.show();
  screen.BitBtnOk->click();
  EXPECT_FALSE(screen.isVisible());
  // A plain hide would leave the dialog's result at its starting value, so Accepted shows that the
  // button closed the dialog by accepting it.
  EXPECT_EQ(screen.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace svx::test

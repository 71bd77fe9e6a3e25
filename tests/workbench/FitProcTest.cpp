/*
 * Checks the progress window shown during a fit: a fixed, frameless layout that draws its own
 * caption; that the user can neither close it nor dismiss it with Escape; a caption set by the
 * method given to ShowFor; label writes through host_; and Cancel requesting a stop through
 * E.CancelRequested. Fit() gives the fixture's instance, which the global FitForm also points to.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "FitProc.h"
#include "MDIFrame.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

using ProgressWindowTest = RunWindowsTest;

TEST_F(ProgressWindowTest, ItsLook) {
  TFitForm& w = Fit();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Fitting Procedure in Progress"));
  EXPECT_EQ(w.parentWidget(), &Form());
  EXPECT_TRUE(w.isWindow());
  // Each title-bar button hint is removed and the window is frameless, so the window manager adds
  // no frame or buttons.
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint) << "no close box";
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint) << "no system menu";
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags & Qt::FramelessWindowHint) << "no manager's title bar, whose buttons would come with it";
  EXPECT_EQ(w.ClientArea->size(), QSize(258, 150));
  EXPECT_EQ(w.pos(), QPoint(345, 75));
  // Its own frame and caption around the client area, the caption above it.
  const QRect client = w.ClientArea->geometry();
  const QRect caption = w.Caption->geometry();
  EXPECT_TRUE(w.rect().contains(client));
  EXPECT_TRUE(w.rect().contains(caption));
  EXPECT_GT(client.left(), 0);
  EXPECT_LT(client.right(), w.width() - 1);
  EXPECT_LT(client.bottom(), w.height() - 1);
  // The caption sits directly on top of the client area, with no gap, at the same left edge and
  // width.
  EXPECT_EQ(caption.bottom() + 1, client.top());
  EXPECT_EQ(caption.left(), client.left());
  EXPECT_EQ(caption.width(), client.width());
  EXPECT_GE(caption.height(), 14);
  EXPECT_FALSE(w.isVisible()) << "shown only during a run";

  // Expected name, text, position, weight, colour and font family of one label.
  struct Label {
    QLabel* label;
    const char* name;
    const char* text;
    QPoint at;
    bool bold;
    QColor color;
    const char* family;
  };
  const QColor green(0, 128, 0);
  const Label labels[] = {
      {w.CuptCurIter, "CuptCurIter", "Current Iteration:", {72, 24}, false, Qt::black, "Times New Roman"},
      {w.CurIter, "CurIter", "0", {184, 26}, true, green, "MS Sans Serif"},
      {w.CuptFitFun, "CuptFitFun", "Value of Fitted Function:", {52, 56}, false, Qt::black, "Times New Roman"},
      {w.ValFitFun, "ValFitFun", "0", {184, 56}, true, green, "MS Sans Serif"},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(l.label->objectName(), QString::fromLatin1(l.name));
    EXPECT_EQ(l.label->text(), QString::fromLatin1(l.text));
    EXPECT_EQ(l.label->pos(), l.at);
    EXPECT_EQ(l.label->font().bold(), l.bold);
    EXPECT_EQ(l.label->font().family(), QString::fromLatin1(l.family));
    EXPECT_EQ(l.label->palette().color(QPalette::WindowText), l.color);
  }
  // Fonts are sized in pixels, so the layout does not depend on the screen's dpi.
  EXPECT_EQ(w.CuptCurIter->font().pixelSize(), 13);
  EXPECT_EQ(w.CurIter->font().pixelSize(), 11);
  // A long value still fits inside the window.
  EXPECT_EQ(w.ValFitFun->geometry().right(), w.ClientArea->width() - 1);
  EXPECT_EQ(w.CancelButton->text(), QStringLiteral("Cancel"));
  // The fixed geometry centres the 75-pixel button in the 258-pixel client area: 94 + 75/2 is
  // about 131.
  EXPECT_EQ(w.CancelButton->geometry(), QRect(94, 96, 75, 25));
}

TEST_F(ProgressWindowTest, TheUserCannotCloseOrHideIt) {
  TFitForm& w = Fit();
  w.ShowFor(FitMethod::Simplex);
  ASSERT_TRUE(w.isVisible());
  // close() returns false because the close event is ignored, as the direct send below confirms.
  EXPECT_FALSE(w.close());
  QCloseEvent close;
  QCoreApplication::sendEvent(&w, &close);
  EXPECT_FALSE(close.isAccepted());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &escape);
  QCoreApplication::sendEvent(w.CancelButton, &escape);
  // Events are processed so any queued hide would have taken effect before visibility is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(FitForm, &w) << "the one instance stays";
}

TEST_F(ProgressWindowTest, TheCaptionNamesTheMethodItWasShownFor) {
  TFitForm& w = Fit();
  struct Case {
    FitMethod method;
    const char* caption;
  };
  const Case cases[] = {{FitMethod::Gradient, "Fitting Procedure GRADIENT in Progress"},
                        {FitMethod::MonteCarlo, "Fitting Procedure M-CARLO in Progress"},
                        {FitMethod::Simplex, "Fitting Procedure SIMPLEX in Progress"}};
  for (const Case& c : cases) {
    w.ShowFor(c.method);
    EXPECT_EQ(w.windowTitle().toStdString(), c.caption);
    // The caption comes from the run, not from the Method menu.
    Form().MethodGradientItemClick();
    w.hide();
    w.show();
    EXPECT_EQ(w.windowTitle().toStdString(), c.caption);
  }
}

// The caption bar shows every caption the window takes, whole, and draws it.
TEST_F(ProgressWindowTest, ItsCaptionBarShowsEveryCaptionWhole) {
  TFitForm& w = Fit();
  EXPECT_EQ(w.Caption->text(), QStringLiteral("Fitting Procedure in Progress"));
  // Counts pixels that differ from the background, sampled near the bar's right edge, where no
  // text reaches.
  auto textPixels = [&w] {
    const QImage bar = w.Caption->grab().toImage();
    const QRgb background = bar.pixel(bar.width() - 2, bar.height() / 2);
    int count = 0;
    for (int y = 0; y < bar.height(); ++y) {
      for (int x = 0; x < bar.width(); ++x) count += bar.pixel(x, y) != background ? 1 : 0;
    }
    return count;
  };
  for (FitMethod method : {FitMethod::Gradient, FitMethod::Simplex, FitMethod::MonteCarlo}) {
    w.ShowFor(method);
    SCOPED_TRACE(w.windowTitle().toStdString());
    EXPECT_EQ(w.Caption->text(), w.windowTitle());
    const QFontMetrics metrics(w.Caption->font());
    // The indent is included because the text starts after it.
    EXPECT_LE(w.Caption->indent() + metrics.horizontalAdvance(w.Caption->text()), w.Caption->contentsRect().width())
        << "the caption is cut";
    EXPECT_GE(w.Caption->height(), metrics.height());
    EXPECT_TRUE(w.Caption->font().bold());
    EXPECT_GT(textPixels(), 100) << "the caption's text is drawn";
  }
  // An empty title draws no pixels, so the counts above come from the text and not from the bar's
  // border.
  w.setWindowTitle(QString());
  EXPECT_EQ(textPixels(), 0);
}

TEST_F(ProgressWindowTest, TheMethodsWriteItsLabelsThroughTheHostShownOrNot) {
  TFitForm& w = Fit();
  EXPECT_TRUE(host_.HasFitForm());
  // The host writes into the labels even while the window is hidden.
  host_.SetCurIter("17");
  host_.SetValFitFun("1.234E-05");
  EXPECT_EQ(w.CurIter->text(), QStringLiteral("17"));
  EXPECT_EQ(w.ValFitFun->text(), QStringLiteral("1.234E-05"));
  EXPECT_FALSE(w.isVisible());
}

TEST_F(ProgressWindowTest, AWindowThatGoesTakesItsLabelsAlong) {
  Form();
  {
    // A second window, built on the same host, takes over the label writes until it is destroyed
    // at the end of this scope.
    TFitForm second(Form(), host_);
    host_.SetCurIter("5");
    EXPECT_EQ(second.CurIter->text(), QStringLiteral("5"));
  }
  EXPECT_FALSE(host_.HasFitForm());
  // After the window is destroyed the host holds no labels, and this call must return without
  // effect.
  host_.SetCurIter("6");  // nothing left to write into
}

TEST_F(ProgressWindowTest, CancelAsksTheRunningFitToStopEveryTime) {
  TFitForm& w = Fit();
  TMainForm& f = Form();
  f.MenuCancel->setEnabled(true);
  E.CancelRequested = 0;
  // A click requests the stop and disables the main form's Cancel item; a second click requests it
  // again.
  w.CancelButton->click();
  EXPECT_EQ(E.CancelRequested, 1);
  EXPECT_FALSE(f.MenuCancel->isEnabled());
  EXPECT_TRUE(w.CancelButton->isEnabled()) << "the button stays enabled";
  E.CancelRequested = 0;
  w.CancelButton->click();
  EXPECT_EQ(E.CancelRequested, 1);
}

TEST_F(ProgressWindowTest, BoxesStandAboveItWhileItIsShown) {
  TFitForm& w = Fit();
  w.ShowFor(FitMethod::Gradient);
  boxes_.Answer(BoxResult::Ok);
  ShowMessageBox(QStringLiteral("Open File"), QStringLiteral("x"), BoxIcon::Error);
  w.hide();
  boxes_.Answer(BoxResult::Ok);
  ShowMessageBox(QStringLiteral("Open File"), QStringLiteral("y"), BoxIcon::Error);
  ASSERT_EQ(boxes_.Asked.size(), 2u);
  // While the window is shown, boxes use it as their parent so they stay above it; once it is
  // hidden, the main form is their parent.
  EXPECT_EQ(boxes_.Asked[0].ParentName, QStringLiteral("FitForm"));
  EXPECT_EQ(boxes_.Asked[1].ParentName, QStringLiteral("MainForm"));
}

}  // namespace
}  // namespace svx::test

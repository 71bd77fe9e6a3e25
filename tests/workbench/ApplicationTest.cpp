/*
 * Checks application-wide behaviour. An exception escaping an event handler becomes an error box
 * captioned with the application title. The title and help file are stored and read back. The
 * engine's number texts keep a decimal point under a comma locale. RecordingBoxes captures every
 * box, so no real window appears.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <clocale>
#include <locale.h>

#include "Application.h"
#include "Errors.h"
#include "NumText.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

// A QObject whose event handler throws an engine EOverflow for QEvent::User and a plain
// std::runtime_error for the next type; every other event goes to the base class.
class Thrower : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw EOverflow();
    if (e->type() == QEvent::User + 1) throw std::runtime_error("not an engine error");
    return QObject::event(e);
  }
};

TEST(TApplication, AnExceptionFromAHandlerEndsInTheDefaultErrorBox) {
  SetApplicationTitle(QStringLiteral("Solvarix"));
  RecordingBoxes boxes;
  // One prepared Ok answer per expected box: two events throw, so two boxes are shown.
  boxes.Answer(BoxResult::Ok);
  boxes.Answer(BoxResult::Ok);
  Thrower thrower;
  QEvent engineError(QEvent::User);
  QEvent otherError(static_cast<QEvent::Type>(QEvent::User + 1));
  // The test expects sendEvent to return false for both events, since the handler throws instead
  // of returning true.
  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &engineError));
  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &otherError));
  ASSERT_EQ(boxes.Asked.size(), 2u);
  for (const RecordedBox& r : boxes.Asked) {
    EXPECT_EQ(r.Caption, QStringLiteral("Solvarix"));
    EXPECT_EQ(r.Icon, BoxIcon::Error);
    EXPECT_EQ(r.Buttons, BoxButtons::Ok);
  }
  // The box text is the exception's own message: the engine error's text, then the standard
  // exception's what().
  EXPECT_EQ(boxes.Asked[0].Text, QStringLiteral("Floating point overflow"));
  EXPECT_EQ(boxes.Asked[1].Text, QStringLiteral("not an engine error"));
}

TEST(TApplication, TitleAndHelpFile) {
  SetApplicationTitle(QStringLiteral("Solvarix"));
  SetApplicationHelpFile(QStringLiteral("Solvarix.hlp"));
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Solvarix"));
  EXPECT_EQ(ApplicationHelpFile(), QStringLiteral("Solvarix.hlp"));
}

// This program runs under a locale with a decimal comma (see the CMake file),
// which Qt hands to the C library as well: the engine's files must still get
// decimal points.
TEST(TApplication, TheEnginesNumbersKeepTheirPointUnderACommaLocale) {
  // newlocale only probes whether the machine has a German numeric locale; it is freed on both
  // paths and never installed.
  locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (comma == static_cast<locale_t>(nullptr) || QLocale::system().decimalPoint() != QStringLiteral(",")) {
    if (comma != static_cast<locale_t>(nullptr)) freelocale(comma);
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  }
  freelocale(comma);
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  // Width 7 with three decimals pads "1.500" with two leading blanks. The scientific form fills
  // its 14 characters with a four-digit exponent.
  EXPECT_EQ(FixedText(1.5L, 7, 3), "  1.500");
  EXPECT_EQ(SciText(-2.5e-3L, 14), "-2.50000E-0003");
}

}  // namespace
}  // namespace svx::test

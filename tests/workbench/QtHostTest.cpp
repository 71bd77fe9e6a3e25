#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include "Application.h"
#include "Errors.h"
#include "QtHost.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

TEST(QtHost, EngineBoxesGoThroughTheBoxInterface) {
  struct Case {
    MsgKind kind;
    MsgButtons buttons;
    BoxIcon icon;
    BoxButtons boxButtons;
    BoxResult answer;
    MsgResult result;
  };
  const Case cases[] = {
      {MsgKind::Error, MsgButtons::Ok, BoxIcon::Error, BoxButtons::Ok, BoxResult::Ok, MsgResult::Ok},
      {MsgKind::Warning, MsgButtons::OkCancel, BoxIcon::Warning, BoxButtons::OkCancel, BoxResult::Cancel,
       MsgResult::Cancel},
      {MsgKind::Information, MsgButtons::YesNo, BoxIcon::Information, BoxButtons::YesNo, BoxResult::No, MsgResult::No},
      {MsgKind::Confirmation, MsgButtons::YesNoCancel, BoxIcon::Question, BoxButtons::YesNoCancel, BoxResult::Yes,
       MsgResult::Yes},
  };
  QtHost host(QStringLiteral("/tmp"));
  RecordingBoxes boxes;
  for (const Case& c : cases) {
    boxes.Answer(c.answer);
    EXPECT_EQ(host.ShowMessage({"Open File", "Cannot find file 'IN.IN'", c.kind, c.buttons}), c.result);
    ASSERT_FALSE(boxes.Asked.empty());
    const RecordedBox& r = boxes.Asked.back();
    EXPECT_EQ(r.Caption, QStringLiteral("Open File"));
    EXPECT_EQ(r.Text, QStringLiteral("Cannot find file 'IN.IN'"));
    EXPECT_EQ(r.Icon, c.icon);
    EXPECT_EQ(r.Buttons, c.boxButtons);
  }
}

TEST(QtHost, TheEnginesMessageDialogAndErrorBoxKeepTheirCaptions) {
  QtHost host(QStringLiteral("/tmp"));
  auto engine = std::make_unique<Engine>();
  engine->Host = &host;
  RecordingBoxes boxes;
  boxes.Answer(BoxResult::Ok);
  boxes.Answer(BoxResult::Ok);
  MessageDlg(*engine, "Invalid floating point operation at the calculations", MsgKind::Information);
  ShowErrorBox(*engine, "DAT file error", "Incorrect number of systems; line >= 1");
  ASSERT_EQ(boxes.Asked.size(), 2u);
  EXPECT_EQ(boxes.Asked[0].Caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes.Asked[0].Icon, BoxIcon::Information);
  EXPECT_EQ(boxes.Asked[1].Caption, QStringLiteral("DAT file error"));
  EXPECT_EQ(boxes.Asked[1].Icon, BoxIcon::Error);
}

// Throws the given exception when it receives a user event.
class Thrower : public QObject {
 public:
  int Received = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++Received;
    throw EInOutError(5, "I/O error 5: 'PLOT.OU~'");
  }
};

TEST(QtHost, ProcessMessagesRunsPendingEventsAndShowsWhatTheyThrow) {
  SetApplicationTitle(QStringLiteral("Solvarix"));
  QtHost host(QStringLiteral("/tmp"));
  RecordingBoxes boxes;
  boxes.Answer(BoxResult::Ok);
  Thrower thrower;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  EXPECT_NO_THROW(host.ProcessMessages());
  EXPECT_EQ(thrower.Received, 1);
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(boxes.Asked[0].Caption, QStringLiteral("Solvarix"));
  EXPECT_EQ(boxes.Asked[0].Text, QStringLiteral("I/O error 5: 'PLOT.OU~'"));
  EXPECT_EQ(boxes.Asked[0].Icon, BoxIcon::Error);
}

TEST(QtHost, DecimalSeparatorFollowsTheLocale) {
  QtHost host(QStringLiteral("/tmp"));
  const QLocale saved;
  const std::pair<QLocale, char> cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), '.'},
      {QLocale(QLocale::German, QLocale::Germany), ','},
      {QLocale(QLocale::French, QLocale::France), ','},
  };
  for (const auto& [locale, separator] : cases) {
    QLocale::setDefault(locale);
    EXPECT_EQ(host.DecimalSeparator(), separator) << locale.name().toStdString();
  }
  QLocale::setDefault(saved);
}

TEST(QtHost, ProgressLabelsExistOnlyOnceTheProgressWindowSetsThem) {
  QtHost host(QStringLiteral("/tmp"));
  EXPECT_FALSE(host.HasFitForm());
  host.SetCurIter("3");  // no window: nothing happens
  QString curIter, valFitFun;
  host.SetProgressLabels({[&](const QString& t) { curIter = t; }, [&](const QString& t) { valFitFun = t; }});
  EXPECT_TRUE(host.HasFitForm());
  host.SetCurIter("12");
  host.SetValFitFun(" 1.234567E-0003");
  EXPECT_EQ(curIter, QStringLiteral("12"));
  EXPECT_EQ(valFitFun, QStringLiteral(" 1.234567E-0003"));
}

TEST(QtHost, ProgramFolderAndTickCounter) {
  QtHost host(QStringLiteral("/opt/solvarix/bin"));
  EXPECT_EQ(host.ProgramFolder(), "/opt/solvarix/bin");
  const std::int64_t before = host.TickCount();
  host.Sleep(30);
  EXPECT_GE(host.TickCount() - before, 30);
}

}  // namespace
}  // namespace svx::test

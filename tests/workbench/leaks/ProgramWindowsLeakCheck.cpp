// The whole program's windows, made and freed as a program run makes and
// frees them (start, the main window closed with "End the program?" answered
// Yes), under LeakSanitizer: every object a window makes is freed with it.
// The program ends with LeakSanitizer's report and a failing exit code when
// anything was left behind.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "Application.h"
#include "Boxes.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "Model.h"
#include "ProgramMain.h"
#include "QtHost.h"

namespace {

// Every box answered at once: Yes, else OK.
class AnsweringBoxes : public svx::Boxes {
 public:
  svx::BoxAnswer Ask(const svx::BoxRequest& request) override {
    svx::BoxAnswer answer;
    const bool yes = request.Buttons == svx::BoxButtons::Yes || request.Buttons == svx::BoxButtons::YesNo ||
                     request.Buttons == svx::BoxButtons::YesNoCancel;
    answer.Result = request.Kind == svx::BoxKind::Message ? (yes ? svx::BoxResult::Yes : svx::BoxResult::Ok)
                                                          : svx::BoxResult::Cancel;
    return answer;
  }
};

// The splash hold without its pause: the tick counter moves when the host sleeps.
class QuickHost : public svx::QtHost {
 public:
  using QtHost::QtHost;
  std::int64_t TickCount() override { return ticks_; }
  void Sleep(int milliseconds) override { ticks_ += milliseconds; }

 private:
  std::int64_t ticks_ = 5'000'000;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  svx::TApplication app(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 2;
  }
  auto engine = std::make_unique<svx::Engine>();
  QuickHost host(folder.path());
  engine->Host = &host;
  AnsweringBoxes boxes;
  svx::Boxes::Install(&boxes);
  // Closed as soon as the program's message loop runs (events are processed
  // while the windows are made, too).
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (svx::MainForm != nullptr && svx::MainForm->isVisible() && QApplication::activeModalWidget() == nullptr &&
        svx::FormLinRegXY != nullptr) {
      svx::MainForm->close();
    }
  });
  closer.start(50);
  const int code = svx::RunProgram(*engine, host, folder.filePath(QStringLiteral("SVX_One_Start.lock")));
  svx::Boxes::Install(nullptr);
  if (code != 0) std::fprintf(stderr, "the program ended with %d\n", code);
  return code;
}

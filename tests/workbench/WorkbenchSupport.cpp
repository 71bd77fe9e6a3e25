/*
 * Implements the workbench test support. RecordingBoxes installs itself as the Boxes for its
 * lifetime and queues prepared answers in a deque; each Ask records the request, takes the front
 * answer, checks its kind and runs its Act and then its Finish before returning the reply.
 * FrameTest gives each test its own engine, host and temporary working folder and makes the main
 * window on the first Form() call. RunWindowsTest adds the start dialog, fit form and regression
 * window, and FifoGuard runs a watchdog thread that frees a test stuck opening a FIFO.
 */
#include "WorkbenchSupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <random>
#include <sstream>

namespace svx::test {

namespace {

const char* KindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::Message: return "message box";
    case BoxKind::OpenFile: return "open dialog";
    case BoxKind::SaveFile: return "save dialog";
    case BoxKind::Font: return "font dialog";
    case BoxKind::Print: return "print dialog";
    case BoxKind::PrinterSetup: return "printer set-up";
    case BoxKind::Window: return "window";
  }
  // Reached only by a value outside the listed kinds.
  return "?";
}

}  // namespace

// For example: message box "Caption": "Text" (WindowName). The text part and the window name are
// left out when empty.
std::string Describe(const RecordedBox& box) {
  std::ostringstream s;
  s << KindName(box.Kind) << " \"" << box.Caption.toStdString() << "\"";
  if (!box.Text.isEmpty()) s << ": \"" << box.Text.toStdString() << "\"";
  if (!box.WindowName.isEmpty()) s << " (" << box.WindowName.toStdString() << ")";
  return s.str();
}

RecordingBoxes::RecordingBoxes() { Boxes::Install(this); }

// Uninstalled first, then each answer still queued fails the test with its kind.
RecordingBoxes::~RecordingBoxes() {
  Boxes::Install(nullptr);
  for (const Prepared& p : answers_) ADD_FAILURE() << "a prepared answer was never used: " << KindName(p.Kind);
}

BoxAnswer RecordingBoxes::Ask(const BoxRequest& request) {
  RecordedBox r;
  // Copies the request's fields, then clears the widget pointers, because those widgets may be
  // gone when a test reads Asked; only their object names are kept.
  static_cast<BoxRequest&>(r) = request;
  r.Parent = nullptr;
  r.Printer = nullptr;
  r.Window = nullptr;
  r.ParentName = request.Parent != nullptr ? request.Parent->objectName() : QString();
  r.WindowName = request.Window != nullptr ? request.Window->objectName() : QString();
  Asked.push_back(r);

  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected " << Describe(r);
    return {};
  }
  Prepared p = std::move(answers_.front());
  answers_.pop_front();
  // The mismatched answer has already been taken from the queue, so the answers after it still
  // line up with later requests.
  if (p.Kind != request.Kind) {
    ADD_FAILURE() << "the answer prepared is for: " << KindName(p.Kind) << "; asked: " << Describe(r);
    return {};
  }
  // Act runs first, since Finish completes the reply from what Act did.
  if (p.Act) p.Act(request);
  if (p.Finish) p.Finish(request, p.Reply);
  return p.Reply;
}

void RecordingBoxes::Answer(BoxResult result) {
  BoxAnswer a;
  a.Result = result;
  answers_.push_back({BoxKind::Message, a, {}});
}

void RecordingBoxes::AnswerOpen(const QString& path, int filterIndex, std::function<void()> during) {
  AnswerFile(BoxKind::OpenFile, path, filterIndex, std::move(during));
}

void RecordingBoxes::AnswerSave(const QString& path, int filterIndex, std::function<void()> during) {
  AnswerFile(BoxKind::SaveFile, path, filterIndex, std::move(during));
}

void RecordingBoxes::AnswerFile(BoxKind kind, const QString& path, int filterIndex, std::function<void()> during) {
  BoxAnswer a;
  a.Result = BoxResult::Ok;
  a.FileName = path;
  a.FilterIndex = filterIndex;
  // during is copied into the Act, which runs while the dialog is answered; the reply is Ok with
  // the given path and filter.
  answers_.push_back({kind, a, [during](const BoxRequest&) {
                        if (during) during();
                      }});
}

// The reply is a default BoxAnswer, whatever kind is given.
void RecordingBoxes::AnswerCancel(BoxKind kind) { answers_.push_back({kind, BoxAnswer{}, {}}); }

void RecordingBoxes::AnswerWindow(int modalResult, std::function<void(QDialog&)> look) {
  BoxAnswer a;
  a.ModalResult = modalResult;
  // Any modal result other than Accepted counts as Cancel.
  a.Result = modalResult == QDialog::Accepted ? BoxResult::Ok : BoxResult::Cancel;
  answers_.push_back({BoxKind::Window, a, [look](const BoxRequest& request) {
                        if (look && request.Window != nullptr) look(*request.Window);
                      }});
}

void RecordingBoxes::AnswerWindowClosedBy(std::function<void(QDialog&)> act) {
  // Shared so that Act and Finish, which run later from separate copies of the lambdas, see the
  // same flag.
  auto closed = std::make_shared<bool>(false);
  Prepared p{BoxKind::Window, BoxAnswer{}, [act, closed](const BoxRequest& request) {
               if (request.Window == nullptr) return;
               QDialog& window = *request.Window;
               // Connected before act and disconnected after, so only a close made by act sets the
               // flag.
               const QMetaObject::Connection c =
                   QObject::connect(&window, &QDialog::finished, [closed] { *closed = true; });
               if (act) act(window);
               QObject::disconnect(c);
             }};
  p.Finish = [closed](const BoxRequest& request, BoxAnswer& reply) {
    if (request.Window == nullptr) return;
    if (!*closed) ADD_FAILURE() << "the window was left open: " << request.Window->objectName().toStdString();
    // The reply is the result the window closed with, not a preset value.
    reply.ModalResult = request.Window->result();
    reply.Result = reply.ModalResult == QDialog::Accepted ? BoxResult::Ok : BoxResult::Cancel;
  };
  answers_.push_back(std::move(p));
}

void RecordingBoxes::AnswerPrint(std::function<void(QPrinter&)> setUp) {
  BoxAnswer a;
  a.Result = BoxResult::Ok;
  answers_.push_back({BoxKind::Print, a, [setUp](const BoxRequest& request) {
                        if (setUp && request.Printer != nullptr) setUp(*request.Printer);
                      }});
}

void RecordingBoxes::AnswerFont(const QFont& font) {
  BoxAnswer a;
  a.Result = BoxResult::Ok;
  a.Font = font;
  answers_.push_back({BoxKind::Font, a, {}});
}

void RecordingBoxes::AnswerFontUnchanged() {
  BoxAnswer a;
  a.Result = BoxResult::Ok;
  answers_.push_back({BoxKind::Font, a, {}, [](const BoxRequest& request, BoxAnswer& reply) {
                        // The font a QFontDialog shows for the requested font, which may differ
                        // from the preset itself.
                        const QFontDialog dialog(request.Font);
                        reply.Font = dialog.currentFont();
                      }});
}

QStringList RecordingBoxes::Texts() const {
  QStringList texts;
  for (const RecordedBox& r : Asked) {
    if (r.Kind == BoxKind::Message) texts << r.Text;
  }
  return texts;
}

std::int64_t TestHost::TickCount() {
  // The hook runs before the read, so it can move Ticks for the value returned.
  if (OnTickCount) OnTickCount();
  return Ticks;
}

std::uint64_t StartScreenSeed(bool shows) {
  // The first seed, counting from 0, whose two draws meet first < 0.9 and second > 0.6 exactly
  // when shows is true.
  for (std::uint64_t seed = 0;; ++seed) {
    std::mt19937_64 generator(seed);
    const double first = Uniform(generator);
    const double second = Uniform(generator);
    if ((first < 0.9 && second > 0.6) == shows) return seed;
  }
}

FrameTest::FrameTest()
    : engine_(std::make_unique<Engine>()), E(*engine_), host_(QString::fromStdString(dir_.path().string())) {
  E.Host = &host_;
  oldCwd_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
}

FrameTest::~FrameTest() {
  // The global pointer is cleared before the window it points to is destroyed.
  MainForm = nullptr;
  form_.reset();
  std::error_code ec;
  // The error_code form keeps a failure from throwing out of the destructor.
  std::filesystem::current_path(oldCwd_, ec);
}

TMainForm& FrameTest::Form() {
  if (!form_) {
    form_ = std::make_unique<TMainForm>(E, host_);
    // The global MainForm points at the window while the test runs; the destructor clears it.
    MainForm = form_.get();
    form_->show();
  }
  return *form_;
}

QString FrameTest::Path(const QString& name) const { return QString::fromStdString(dir_.file(name.toStdString())); }

RunWindowsTest::~RunWindowsTest() {
  // Each global is cleared before its window is destroyed, in the reverse of the order in which
  // Form() made them.
  FormLinRegXY = nullptr;
  formLinRegXY_.reset();
  FitForm = nullptr;
  fitForm_.reset();
  StartCalcDlg = nullptr;
  startCalcDlg_.reset();
}

TMainForm& RunWindowsTest::Form() {
  TMainForm& form = FrameTest::Form();
  // The three windows are made once, after the main window, since they take it or its engine and
  // host.
  if (!startCalcDlg_) {
    startCalcDlg_ = std::make_unique<TStartCalcDlg>(form);
    StartCalcDlg = startCalcDlg_.get();
    fitForm_ = std::make_unique<TFitForm>(form, host_);
    FitForm = fitForm_.get();
    formLinRegXY_ = std::make_unique<TFormLinRegXY>(E, host_);
    FormLinRegXY = formLinRegXY_.get();
  }
  return form;
}

TStartCalcDlg& RunWindowsTest::Dlg() {
  Form();
  return *startCalcDlg_;
}

TFitForm& RunWindowsTest::Fit() {
  Form();
  return *fitForm_;
}

void RunWindowsTest::AnswerStartDialog(std::function<void(TStartCalcDlg&)> act) {
  boxes_.AnswerWindowClosedBy([act](QDialog& window) {
    auto* dlg = dynamic_cast<TStartCalcDlg*>(&window);
    // A failed ASSERT leaves only this lambda, so act never sees a window of another type.
    ASSERT_NE(dlg, nullptr) << "not the start dialog: " << window.objectName().toStdString();
    act(*dlg);
  });
}

void RunWindowsTest::AnswerStartDialogOk() {
  AnswerStartDialog([](TStartCalcDlg& dlg) { dlg.BitBtnOk->click(); });
}

QAction* FindAction(const QObject* root, const QString& name) {
  // A missing object fails the test and returns null, which Trigger then skips.
  auto* action = root->findChild<QAction*>(name);
  if (action == nullptr) ADD_FAILURE() << "no action " << name.toStdString();
  return action;
}

QMenu* FindMenu(const QObject* root, const QString& name) {
  auto* menu = root->findChild<QMenu*>(name);
  if (menu == nullptr) ADD_FAILURE() << "no menu " << name.toStdString();
  return menu;
}

void Trigger(const QObject* root, const QString& name) {
  if (QAction* action = FindAction(root, name)) action->trigger();
}

QStringList MenuBarNames(const QMenuBar* bar) {
  QStringList names;
  // An entry with a submenu gives the menu's object name, any other entry its action's.
  for (QAction* a : bar->actions()) names << (a->menu() != nullptr ? a->menu()->objectName() : a->objectName());
  return names;
}

QStringList MenuItemNames(const QMenu* menu) {
  QStringList names;
  for (QAction* a : menu->actions()) names << a->objectName();
  return names;
}

void MoveMouse(QWidget* over, const QPoint& at) {
  // at is in the widget's coordinates; the global position is derived from it, and the event is
  // delivered at once.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), over->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(over, &move);
}

bool BecomesActive(QWidget& window) {
  return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
}

FifoGuard::FifoGuard(std::string path, int seconds) : path_(std::move(path)) {
  // Without a FIFO the guard starts no watchdog, and the destructor has nothing to remove.
  made_ = ::mkfifo(path_.c_str(), 0666) == 0;
  EXPECT_TRUE(made_) << "no FIFO at " << path_;
  if (!made_) return;
  watchdog_ = std::thread([this, seconds] {
    // Polls every 20 ms until the deadline; a guard released in time leaves Waited() false.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done_) return;
    waited_ = true;
    // Both ends, so that an open for reading and one for writing both go on.
    while (!done_) {
      // The reader is opened first, since a non-blocking open for writing fails while no reader
      // has the FIFO open.
      const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
      const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (writer >= 0) ::close(writer);
      if (reader >= 0) ::close(reader);
    }
  });
}

FifoGuard::~FifoGuard() {
  // Set before the join so that both watchdog loops end.
  done_ = true;
  if (watchdog_.joinable()) watchdog_.join();
  if (made_) ::unlink(path_.c_str());
}

}  // namespace svx::test

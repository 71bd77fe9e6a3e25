// The program's long-lived windows, made in the program's order (the main
// window shown before the others) and freed in the reverse order, each
// global pointer set while its window lives. ProgramMain holds one for the
// whole run; tests and benchmarks that need the real set make their own.
#pragma once

#include <functional>
#include <memory>

namespace svx {

struct Engine;
class QtHost;
class TFitForm;
class TFormLinRegXY;
class TFormNewReactant;
class TFormRemoveReactant;
class TMainForm;
class TPlanForm;
class TStartCalcDlg;
class TUseProgForm;

// A window and the global pointer that names it: the pointer is set when the
// window is made and cleared before the window is freed, also when a window
// made after it throws from its constructor.
template <class T>
class NamedWindow {
 public:
  explicit NamedWindow(T*& global) : global_(global) {}
  ~NamedWindow() { Free(); }
  NamedWindow(const NamedWindow&) = delete;
  NamedWindow& operator=(const NamedWindow&) = delete;

  void Take(std::unique_ptr<T> window) {
    window_ = std::move(window);
    global_ = window_.get();
  }
  void Free() {
    global_ = nullptr;
    window_.reset();
  }
  T& operator*() const { return *window_; }
  T* get() const { return window_.get(); }

 private:
  T*& global_;
  std::unique_ptr<T> window_;
};

class ProgramWindows {
 public:
  // `made`, when given, is called after each window has been made with its
  // place in the order (0 = MainForm), before the next one.
  ProgramWindows(Engine& E, QtHost& host, const std::function<void(int)>& made = {});
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  TMainForm& Main() { return *main_; }
  TFitForm& Fit() { return *fit_; }
  TPlanForm& Plan() { return *plan_; }

 private:
  // In the order of making (freed in the reverse order, as members are):
  // MainForm, StartCalcDlg, FitForm, PlanForm, UseProgForm, FormNewReactant,
  // FormRemoveReactant, FormLinRegXY.
  NamedWindow<TMainForm> main_;
  NamedWindow<TStartCalcDlg> startCalcDlg_;
  NamedWindow<TFitForm> fit_;
  NamedWindow<TPlanForm> plan_;
  NamedWindow<TUseProgForm> useProg_;
  NamedWindow<TFormNewReactant> newReactant_;
  NamedWindow<TFormRemoveReactant> removeReactant_;
  NamedWindow<TFormLinRegXY> linRegXY_;
};

}  // namespace svx

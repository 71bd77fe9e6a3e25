#include "Application.h"

#include <clocale>

#include "Boxes.h"

namespace svx {

namespace {

QString& Title() {
  static QString title;
  return title;
}

QString& HelpFile() {
  static QString name;
  return name;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt has just taken the user's locale for the C library as well; its number
  // format would put decimal commas into the engine's files. Numbers on
  // screen follow the locale through QLocale.
  std::setlocale(LC_NUMERIC, "C");
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e);
  }
  return false;
}

QString ApplicationTitle() {
  return Title().isEmpty() ? QCoreApplication::applicationName() : Title();
}

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationHelpFile() { return HelpFile(); }

void SetApplicationHelpFile(const QString& name) { HelpFile() = name; }

void ShowException(const std::exception& e) {
  ShowMessageBox(ApplicationTitle(), QString::fromLocal8Bit(e.what()), BoxIcon::Error, BoxButtons::Ok);
}

}  // namespace svx

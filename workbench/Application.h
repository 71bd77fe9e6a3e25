// The class library's application object: the title, the help file, and the
// default error box for an exception that no command handled. No exception
// crosses Qt's event loop: every event goes through TApplication::notify.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>

namespace svx {

class TApplication : public QApplication {
 public:
  // Keeps the C library's number format classic: the engine's files always use ".".
  TApplication(int& argc, char** argv);

  // Delivers the event; an exception from its handler ends in the default error box.
  bool notify(QObject* receiver, QEvent* event) override;
};

// The application's title: the caption of the default error box and of custom
// message dialogs. Until it is set, the name of the program file.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The name of the help file, found in the program's folder regardless of case.
QString ApplicationHelpFile();
void SetApplicationHelpFile(const QString& name);

// The default error box: the application's title, the error icon, the message.
void ShowException(const std::exception& e);

}  // namespace svx

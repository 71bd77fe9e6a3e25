// The help window: shows the contents of the program's help file.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace svx {

class THelpForm : public QWidget {
  Q_OBJECT

 public:
  explicit THelpForm(QWidget* parent = nullptr);

  // Loads the help text; false when the file cannot be read.
  bool LoadFile(const QString& path);

  QTextBrowser* Browser;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The file of the program's folder whose name equals `name` regardless of
// case; empty when there is none.
QString FindFileAnyCase(const QString& folder, const QString& name);

}  // namespace svx

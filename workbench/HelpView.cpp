/*
 * A top-level window holding a text browser that fills it without margins. LoadFile reads a file
 * and shows it as Markdown, and FindFileAnyCase finds a file in a folder by its name, ignoring
 * case.
 */
#include "HelpView.h"

#include <QDir>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <optional>

#include "Errors.h"
#include "RegularFile.h"
#include "ScreenPlace.h"

namespace svx {

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Solvarix Help"));
  resize(640, 520);
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("HelpText"));
  // Clicked links are not followed inside the browser.
  Browser->setOpenLinks(false);
  Browser->document()->setDocumentMargin(12);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser);
}

void THelpForm::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) PlaceWhollyOnScreen(*this);
  QWidget::showEvent(event);
}

bool THelpForm::LoadFile(const QString& path) {
  std::optional<QByteArray> text;
  try {
    // A read that throws EInOutError and one that returns no data both end in false, and the text
    // already shown stays.
    text = ReadWholeFile(path);
  } catch (const EInOutError&) {
    return false;
  }
  if (!text) return false;
  Browser->setMarkdown(QString::fromUtf8(*text));
  return true;
}

QString FindFileAnyCase(const QString& folder, const QString& name) {
  const QDir dir(folder);
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
    // The first match in the listing's order wins; a folder that cannot be listed gives the empty
    // string.
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  }
  return {};
}

}  // namespace svx

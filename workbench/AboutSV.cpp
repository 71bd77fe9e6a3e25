/*
 * Builds a fixed-size about box from labels placed at absolute positions, centres it on the
 * primary screen, then fills its two memory figures. FormCreate reads the memory status file
 * through ReadMemoryStatus and turns the figures into text with PhysMemText and MemoryLoadText. A
 * missing figure leaves its label at "0". The three free functions take no widget, so each can be
 * called alone with any file or locale.
 */
#include "AboutSV.h"

#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <cmath>

#include "Pictures.h"
#include "Texts.h"

namespace svx {

namespace {

// The label gets an object name and a fixed geometry in the dialog's pixels; no layout moves it.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(x, y, w, h);
  return label;
}

}  // namespace

TAboutFrm::TAboutFrm(QWidget* parent, const QString& meminfo)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutFrm"));
  setWindowTitle(QStringLiteral("About Solvarix"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  setFixedSize(404, 264);

  Image1 = NewLabel(this, "Image1", QString(), 8, 8, 128, 128);
  Image1->setPixmap(LogoPicture());

  Label1 = NewLabel(this, "Label1", QStringLiteral("SOLVARIX"), 150, 10, 246, 28);
  QFont title = font;
  // A pixel size replaces the point size copied from the dialog font.
  title.setPixelSize(23);
  title.setBold(true);
  Label1->setFont(title);
  Label1->setStyleSheet(QStringLiteral("color: navy"));

  Label2 = NewLabel(this, "Label2", QString::fromUtf8(kSubtitle), 150, 40, 246, 16);
  QFont italic = font;
  italic.setItalic(true);
  Label2->setFont(italic);

  Label3 = NewLabel(this, "Label3", QStringLiteral("Version 7.23"), 150, 64, 100, 16);
  Label8 = NewLabel(this, "Label8", QStringLiteral("Build 2011.05.15"), 250, 64, 146, 16);
  Label4 = NewLabel(this, "Label4", QString::fromUtf8(kRightsHolder), 150, 86, 246, 16);
  LabelMail = NewLabel(this, "LabelMail", QString::fromUtf8(kContactMail), 150, 104, 246, 16);
  LabelWeb = NewLabel(this, "LabelWeb", QString::fromUtf8(kContactWeb), 150, 120, 246, 16);

  Label5 = NewLabel(this, "Label5",
                    QStringLiteral("Calculation of stability constants and related values using experimental "
                                   "measurements"),
                    8, 142, 388, 30);
  Label5->setWordWrap(true);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  Bevel1->setGeometry(8, 176, 388, 2);

  Label6 = NewLabel(this, "Label6", QStringLiteral("Physical Memory Available to Windows:"), 8, 186, 220, 16);
  PhysMem = NewLabel(this, "PhysMem", QStringLiteral("0"), 232, 186, 164, 16);
  Label7 = NewLabel(this, "Label7", QStringLiteral("Memory in Use:"), 8, 204, 220, 16);
  FreeRes = NewLabel(this, "FreeRes", QStringLiteral("0"), 232, 204, 164, 16);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(164, 230, 75, 25);
  OKButton->setDefault(true);
  // Esc closes the box as well (QDialog's reject).
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // Example: the screen rectangle 1920×1080 at the origin has its centre at (959, 539) and the
  // box's rect has its centre at (201, 131), so the box's top-left goes to (758, 408). Without a
  // primary screen the box keeps its place.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
  // Runs last because it writes into PhysMem and FreeRes, which exist only from here on.
  FormCreate(meminfo);
}

void TAboutFrm::FormCreate(const QString& meminfo) {
  const MemoryStatus status = ReadMemoryStatus(meminfo);
  // A missing total (-1) leaves "0" on screen.
  if (status.TotalKB >= 0) PhysMem->setText(PhysMemText(status.TotalKB, QLocale()));
  // The load needs a positive total, which also keeps MemoryLoadText from dividing by zero.
  if (status.TotalKB > 0 && status.AvailableKB >= 0) FreeRes->setText(MemoryLoadText(status.TotalKB, status.AvailableKB));
}

MemoryStatus ReadMemoryStatus(const QString& meminfo) {
  MemoryStatus status;
  QFile file(meminfo);
  // An unreadable file gives both figures as -1.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return status;
  // Lines such as "MemTotal:       16318508 kB". The system's status files
  // have no size, so they are read until no line comes.
  for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
    // simplified() collapses the blanks and drops the newline, so the split yields the key, the
    // number and the unit.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 2) continue;
    bool ok = false;
    const qint64 value = fields[1].toLongLong(&ok);
    // Lines without a number, or with a negative one, are skipped; when a key repeats, the last
    // value wins.
    if (!ok || value < 0) continue;
    if (fields[0] == "MemTotal:") status.TotalKB = value;
    if (fields[0] == "MemAvailable:") status.AvailableKB = value;
  }
  return status;
}

QString PhysMemText(qint64 totalKB, const QLocale& locale) {
  QLocale grouped = locale;
  // Clearing OmitGroupSeparator forces grouping even when the caller's locale turned it off; with
  // an English locale 16318508 becomes "16,318,508 KB".
  grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
  return grouped.toString(totalKB) + QStringLiteral(" KB");
}

QString MemoryLoadText(qint64 totalKB, qint64 availableKB) {
  // Example: total 8 and available 3 give 100 × 5 / 8 = 62.5, which nearbyint in the default
  // rounding mode takes to 62, so "62 %".
  const long double load = 100.0L * static_cast<long double>(totalKB - availableKB) / static_cast<long double>(totalKB);
  return QString::number(static_cast<qint64>(std::nearbyint(load))) + QStringLiteral(" %");
}

}  // namespace svx

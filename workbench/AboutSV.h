// The about box `TAboutFrm`: program name, version and build, a line of
// purpose, and two figures on the computer's memory at the moment it opens.
#pragma once

#include <QDialog>
#include <QLocale>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace svx {

class TAboutFrm : public QDialog {
  Q_OBJECT

 public:
  // `meminfo` is the system's memory status file.
  explicit TAboutFrm(QWidget* parent = nullptr, const QString& meminfo = QStringLiteral("/proc/meminfo"));

  QLabel *Image1, *Label1, *Label2, *Label3, *Label8, *Label4, *LabelMail, *LabelWeb, *Label5;
  QFrame* Bevel1;
  QLabel *Label6, *PhysMem, *Label7, *FreeRes;
  QPushButton* OKButton;

 private:
  void FormCreate(const QString& meminfo);
};

// The two figures of the memory status file; -1 where a figure is missing.
struct MemoryStatus {
  qint64 TotalKB = -1;
  qint64 AvailableKB = -1;
};
MemoryStatus ReadMemoryStatus(const QString& meminfo);

// `PhysMem`: the total in KB with the locale's digit grouping and " KB".
QString PhysMemText(qint64 totalKB, const QLocale& locale);
// `FreeRes`: the memory load in percent, rounded (halves to even), as "%d %%".
QString MemoryLoadText(qint64 totalKB, qint64 availableKB);

}  // namespace svx

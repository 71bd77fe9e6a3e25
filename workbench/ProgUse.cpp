/*
 * Builds the fixed-size start dialog: a picture on top, text rows placed at fixed pixel positions
 * below it, and a default OK button that accepts the dialog. Every label comes from one helper
 * that spans the full width and centres its text; the constructor then adjusts single labels. The
 * finished dialog centres itself on the primary screen.
 */
#include "ProgUse.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "Pictures.h"
#include "Texts.h"

namespace svx {

// Starts null; nothing in this file assigns it.
TUseProgForm* UseProgForm = nullptr;

namespace {

// Each label spans the dialog's whole 398-pixel width at row y, so centred text lines up under the
// picture; the parent widget owns it.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int y, int h) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(0, y, 398, h);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  return label;
}

}  // namespace

TUseProgForm::TUseProgForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("UseProgForm"));
  setWindowTitle(QStringLiteral("Start Solvarix"));
  setFixedSize(398, 474);

  ImageLogo = new QLabel(this);
  ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
  // 400 pixels is 2 more than the dialog's width, so the label's right edge lies outside the
  // window.
  ImageLogo->setGeometry(0, 0, 400, 300);
  ImageLogo->setPixmap(ProgramPicture());

  Label7 = NewLabel(this, "Label7", QStringLiteral("Build 15.05.2011"), 304, 16);
  Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Narrowed to 390 so the right-aligned text keeps an 8-pixel gap from the edge.
  Label7->setGeometry(0, 304, 390, 16);

  QFont blue(QStringLiteral("Arial"));
  blue.setStyleHint(QFont::SansSerif);
  blue.setPixelSize(16);
  Label2 = NewLabel(this, "Label2", QStringLiteral("Calculation of stability constants"), 324, 22);
  Label3 = NewLabel(this, "Label3", QStringLiteral("and related values using experimental measurements"), 346, 22);
  for (QLabel* l : {Label2, Label3}) {
    l->setFont(blue);
    l->setStyleSheet(QStringLiteral("color: blue"));
  }

  Label4 = NewLabel(this, "Label4", QString::fromUtf8(kRightsHolder), 378, 16);
  Label6 = NewLabel(this, "Label6", QString::fromUtf8(kContactMail), 396, 16);
  Label8 = NewLabel(this, "Label8", QString::fromUtf8(kContactWeb), 412, 16);
  // Shares row 396 with Label6; it stays hidden so the two never overlap.
  Label5 = NewLabel(this, "Label5", QStringLiteral("Made for: every user"), 396, 16);
  Label5->setVisible(false);

  BitBtnOk = new QPushButton(QStringLiteral("OK"), this);
  BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
  BitBtnOk->setGeometry(161, 438, 75, 26);
  QFont bold = BitBtnOk->font();
  bold.setBold(true);
  BitBtnOk->setFont(bold);
  BitBtnOk->setStyleSheet(QStringLiteral("color: green"));
  BitBtnOk->setDefault(true);
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });

  // Moving by the difference of the two centres puts the dialog mid-screen; without a primary
  // screen it keeps its default position.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TUseProgForm::BitBtnOkClick() { accept(); }

}  // namespace svx

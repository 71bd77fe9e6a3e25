/*
 * Checks the New Reactant dialog's Ok click against the data-entry window's reactant list before
 * closing it. ReactantRejected is reset on each click and set to 1 only at the reactant or species
 * limit. A name holding "/" or one already in use shows a box but leaves the flag at 0. Only when
 * every check passes does accept() close the dialog.
 */
#include "NewReactant.h"

#include <QLineEdit>

#include "Boxes.h"
#include "ExpPlan.h"
#include "Model.h"

namespace svx {

TFormNewReactant* FormNewReactant = nullptr;

TFormNewReactant::TFormNewReactant(Engine& engine, QWidget* parent)
    : TReactantDialog(engine, "FormNewReactant", QStringLiteral("New Reactant"), parent) {}

void TFormNewReactant::BitBtnOkClick() {
  E.ReactantRejected = 0;
  // Without the plan window the list is empty and the species check is skipped too, so only the
  // "/" test can refuse.
  const QStringList names = PlanForm != nullptr ? PlanForm->ReactantNames() : QStringList();
  if (names.size() >= MaxReactants) {
    MessageDlg(QStringLiteral("Maximal number of Reactants = ") + QString::number(MaxReactants) + ".",
               MsgDlgType::Information);
    E.ReactantRejected = 1;
    return;
  }
  // The reactant's own row needs a free species row.
  if (PlanForm != nullptr && PlanForm->SpeciesRowsFull()) {
    MessageDlg(QStringLiteral("Maximal number of Species = ") + QString::number(MaxSpecies) + ".",
               MsgDlgType::Information);
    E.ReactantRejected = 1;
    return;
  }
  const QString name = EditReactantName->text();
  // The run's input copy would cut a title line at a "/", as a comment.
  if (name.contains(QLatin1Char('/'))) {
    MessageDlg(QStringLiteral("A Reactant name cannot hold '/'"), MsgDlgType::Information);
    return;
  }
  if (names.contains(name)) {
    MessageDlg(QStringLiteral("There is already a Reactant named '") + name + "'", MsgDlgType::Information);
    return;
  }
  accept();
}

}  // namespace svx

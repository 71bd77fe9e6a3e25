/*
 * Defines the Remove Reactant dialog's global pointer and its Ok check against the plan window's
 * reactant names.
 */
#include "RemoveReactant.h"

#include <QLineEdit>

#include "Boxes.h"
#include "ExpPlan.h"

namespace svx {

TFormRemoveReactant* FormRemoveReactant = nullptr;

TFormRemoveReactant::TFormRemoveReactant(Engine& engine, QWidget* parent)
    : TReactantDialog(engine, "FormRemoveReactant", QStringLiteral("Remove Reactant"), parent) {}

void TFormRemoveReactant::BitBtnOkClick() {
  const QString name = EditReactantName->text();
  // Without a plan window, no name passes the check and the box is shown.
  if (PlanForm != nullptr && PlanForm->ReactantNames().contains(name)) {
    accept();
    return;
  }
  // The dialog stays open, so another name can be typed.
  MessageDlg(QStringLiteral("There is no Reactant named '") + name + "'", MsgDlgType::Information);
}

}  // namespace svx

// The Remove Reactant dialog `TFormRemoveReactant`: asks for the short name
// of the reactant that "Remove Reactant" of the data-entry window removes.
#pragma once

#include "ReactantDialog.h"

namespace svx {

class TFormRemoveReactant : public TReactantDialog {
  Q_OBJECT

 public:
  explicit TFormRemoveReactant(Engine& E, QWidget* parent = nullptr);

  // Closes with "Ok" when the name heads a reactant column; otherwise says so
  // and stays open.
  void BitBtnOkClick() override;
};

// The one instance, created at start after the New Reactant dialog.
extern TFormRemoveReactant* FormRemoveReactant;

}  // namespace svx

// The New Reactant dialog `TFormNewReactant`: asks for the short name of a
// reactant that "Add Reactant" of the data-entry window adds, or refuses one.
#pragma once

#include "ReactantDialog.h"

namespace svx {

class TFormNewReactant : public TReactantDialog {
  Q_OBJECT

 public:
  explicit TFormNewReactant(Engine& E, QWidget* parent = nullptr);

  // Refuses (the dialog stays open) at the limits of reactants and species
  // rows (setting ReactantRejected), a name that a reactant already has and
  // a name holding "/"; otherwise the dialog closes with "Ok".
  void BitBtnOkClick() override;
};

// The one instance, created at start after the data-entry window.
extern TFormNewReactant* FormNewReactant;

}  // namespace svx

// Writes the current system in DAT layout to CurOutFile ("CURRENT.OU~").
#pragma once

#include "Model.h"

namespace svx {

void WriteDat(Engine& E);

}  // namespace svx

// Reader of the fixed-column SQD input format: one system of one titration.
#pragma once

#include "Model.h"

namespace svx {

// Shows the message of an SQD input error code and sets ErrCode := 1.
void ReportSqdError(Engine& E, integer code, integer value);

void ReadSqd(Engine& E);

}  // namespace svx

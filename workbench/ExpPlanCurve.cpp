#include "ExpPlanCurve.h"

namespace svx {

std::string TickLabel(std::string line) {
  for (int i = 0; i < 3 && line.size() > 7 && line[7] == '0'; ++i) line.erase(7, 1);
  return line;
}

bool DrawFitCurve(QImage& /*picture*/, QSize /*size*/, const QString& /*ttcFile*/, const QString& /*tickFile*/,
                  int /*dataType*/) {
  return false;
}

}  // namespace svx

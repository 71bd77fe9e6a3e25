// The fitting-test plot of the data-entry window: the TTC section of the
// test's single block ("_ExpPlan.TTC"), the tick labels through the file
// "PLOT.OU~", and the picture of the experimental points with the spline
// through the calculated values.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <string>

#include "Model.h"

namespace svx {

// The paint box of the plot.
constexpr int kFitCurveWidth = 436;
constexpr int kFitCurveHeight = 226;

// A tick label from its line of the tick-label file (x:11): the "0" at
// position 8 deleted up to three times, so the exponent loses its leading
// zeros (" 1.25E+0001" gives " 1.25E+1").
std::string TickLabel(std::string line);

// Reads the TTC file, writes the tick values into the tick-label file and
// reads them back, and draws the plot into `picture` (of `size`); `dataType`
// names the x axis. False after the box of what failed, the picture untouched.
bool DrawFitCurve(QImage& picture, QSize size, const QString& ttcFile, const QString& tickFile, int dataType);

}  // namespace svx

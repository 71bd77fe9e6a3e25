// Support of the plot-window tests: a main window in a temporary program
// folder, plot-data files written there or made by svx-run from the sample
// inputs, the model tables of those samples, and pixels of a window rendered
// into an image.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "Model.h"
#include "TestSupport.h"
#include "WorkbenchSupport.h"

namespace svx::test {

// The window drawn at its present size, as the screen would show it.
inline QImage Render(QWidget& window) {
  QImage image(window.size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  window.render(&image);
  return image;
}

// How many pixels of `region` (the whole image when empty) have the colour.
inline int CountColour(const QImage& image, QRgb colour, QRect region = QRect()) {
  if (region.isNull()) region = image.rect();
  region &= image.rect();
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if (image.pixel(x, y) == colour) ++n;
    }
  }
  return n;
}

// How many pixels of `region` have another colour (text, whose edges are smoothed).
inline int CountOther(const QImage& image, QRgb colour, const QRect& region) {
  return (region & image.rect()).width() * (region & image.rect()).height() - CountColour(image, colour, region);
}

inline const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0),
                  kPurple = qRgb(128, 0, 128), kLime = qRgb(0, 255, 0), kGray = qRgb(128, 128, 128);

// A run of CURRENT.OUT in `folder` as the result windows read it: the model
// tables of its last system (data sets of two points; one species that holds
// all of the one component) and the files of data set 1: residuals,
// titration rows, percentages and regression rows.
inline void WriteTwoPointRun(Engine& E, const TempDir& folder) {
  E.SelectedOutputFile = "CURRENT.OUT";
  E.NumBlocks = 1;
  E.BlockPoints[1] = 2;
  E.NumReactants = 1;
  E.NumSpecies = 1;
  E.Stoich(1, 1) = 1;
  WriteFile(folder.file("CURRENT1.GAR"), "2\r\n1 -1\r\n2 1\r\n");
  WriteFile(folder.file("CURRENT1.ECP"), "2\r\n1 1\r\n2 2\r\n1 1\r\n2 2\r\n");
  std::string bcp;
  for (int r = 1; r <= 251; ++r) bcp += std::to_string(r) + ".0 100.00\r\n";
  WriteFile(folder.file("CURRENTBC1.BCP"), bcp);
  WriteFile(folder.file("CURRENT1.REG"),
            "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\r\n"
            " 1.00000E+0000  1.10000E+0000     1\r\n"
            " 2.00000E+0000  1.90000E+0000     2\r\n"
            " 3.00000E+0000  3.20000E+0000     3\r\n");
}

class PlotTest : public FrameTest {
 protected:
  PlotTest() {
    Form();
    E.SelectedOutputFile = "CURRENT.OUT";
  }
  void Write(const std::string& name, const std::string& text) { WriteFile(file(name), Crlf(text)); }

  // A run of the sample input by svx-run in the program folder; the model
  // tables get the few values the windows read, as the run left them.
  void RunExample(const std::string& example) {
    WriteFile(file(example), ReadFile(std::string(SVX_EXAMPLES_DIR) + "/" + example));
    WriteFile(file("IN.IN"), example + "\r\nCURRENT.OUT\r\n");
    const std::string cmd = "'" + std::string(SVX_RUN_PATH) + "' --dir '" + dir_.path().string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the run of " << example;
    if (example == "TEST.DAT") {
      // M and L with ML; one batch data set of 12 points.
      SetTables({{1, 0}, {0, 1}, {1, 1}}, {12});
    } else if (example == "H2A.DAT") {
      // A and H with HA, H2A and OH; two titrations of 22 and 25 points.
      SetTables({{1, 0}, {0, 1}, {1, 1}, {1, 2}, {0, -1}}, {22, 25});
    } else {
      FAIL() << "no tables for " << example;
    }
  }

  void SetTables(std::initializer_list<std::initializer_list<int>> stoich, std::initializer_list<int> points) {
    E.NumSpecies = static_cast<byte>(stoich.size());
    E.NumReactants = static_cast<byte>(stoich.begin()->size());
    int s = 1;
    for (const auto& row : stoich) {
      int j = 1;
      for (int v : row) E.Stoich(s, j++) = static_cast<shortint>(v);
      ++s;
    }
    E.NumBlocks = static_cast<byte>(points.size());
    int b = 1;
    for (int n : points) E.BlockPoints[b++] = static_cast<word>(n);
  }
};

}  // namespace svx::test

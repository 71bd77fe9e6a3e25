#include <string>

#include <gtest/gtest.h>

#include "ReportNames.h"

namespace svx {
namespace {

// Every name that the report's name gives, written out by hand from the rule:
// the base is the name up to the first "." of its file name; a data set's
// file is the name without its extension, the middle and the block number,
// whose extension (from its last "." after the last "/") is then replaced.
TEST(ReportNames, EveryFileNamedAfterTheReport) {
  struct Case {
    const char* report;
    const char* base;
    const char* ext;
    const char* ecp1;  // block 1's ECP file
    const char* bcp2;  // block 2's BCP file
  };
  const Case cases[] = {
      {"RUN.OUT", "RUN", ".OUT", "RUN1.ECP", "RUNBC2.BCP"},
      {"CURRENT.OUT", "CURRENT", ".OUT", "CURRENT1.ECP", "CURRENTBC2.BCP"},
      // The base plus the block number keeps the second ".", which the extension then replaces.
      {"A.B.OUT", "A", ".OUT", "A.ECP", "A.BCP"},
      {"REPORT", "REPORT", "", "REPORT1.ECP", "REPORTBC2.BCP"},
      {"res/R.OUT", "res/R", ".OUT", "res/R1.ECP", "res/RBC2.BCP"},
      {"/abs/res/R.OUT", "/abs/res/R", ".OUT", "/abs/res/R1.ECP", "/abs/res/RBC2.BCP"},
      // A "." in a folder's name is no part of the file's name.
      {"titr.2/res/R.OUT", "titr.2/res/R", ".OUT", "titr.2/res/R1.ECP", "titr.2/res/RBC2.BCP"},
      {"v1.2/run", "v1.2/run", "", "v1.2/run1.ECP", "v1.2/runBC2.BCP"},
      {"../nb/R.OUT", "../nb/R", ".OUT", "../nb/R1.ECP", "../nb/RBC2.BCP"},
      {"./R.OUT", "./R", ".OUT", "./R1.ECP", "./RBC2.BCP"},
      // Only "/" parts a folder from a file name: ":" and "\" are characters of it.
      {"x.y:R.OUT", "x", ".OUT", "x.ECP", "x.BCP"},
      {"run.d\\REPORT.OUT", "run", ".OUT", "run.ECP", "run.BCP"},
      {"D:R", "D:R", "", "D:R1.ECP", "D:RBC2.BCP"},
      {"a\\b", "a\\b", "", "a\\b1.ECP", "a\\bBC2.BCP"},
      {"sub/x:y.OUT", "sub/x:y", ".OUT", "sub/x:y1.ECP", "sub/x:yBC2.BCP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const std::string base = c.base;
    EXPECT_EQ(ReportBase(c.report), base);
    EXPECT_EQ(ReportFileName(c.report), base + ".OUT");
    EXPECT_EQ(FileExtension(c.report), c.ext);
    const ReportPlotFiles plot = PlotFilesOf(c.report);
    EXPECT_EQ(plot.Pfp, base + ".PFP");
    EXPECT_EQ(plot.Ttc, base + ".TTC");
    EXPECT_EQ(plot.Rac, base + ".RAC");
    EXPECT_EQ(BlockFileName(c.report, kEcpFile, 1), c.ecp1);
    EXPECT_EQ(BlockFileName(c.report, kBcpFile, 2), c.bcp2);
    EXPECT_FALSE(IsEmptyReportName(c.report));
  }
}

TEST(ReportNames, EveryKindOfADataSetsFile) {
  EXPECT_EQ(BlockFileName("CURRENT.OUT", kEcpFile, 2), "CURRENT2.ECP");
  EXPECT_EQ(BlockFileName("CURRENT.OUT", kGarFile, 12), "CURRENT12.GAR");
  EXPECT_EQ(BlockFileName("CURRENT.OUT", kRegFile, 1), "CURRENT1.REG");
  EXPECT_EQ(BlockFileName("CURRENT.OUT", kBcpFile, 100), "CURRENTBC100.BCP");
  EXPECT_EQ(BlockFileName("A.B.OUT", "", 2, ".GAR"), "A.GAR");
}

TEST(ReportNames, NamesWithNothingBeforeTheFirstPointOfTheFileName) {
  for (const char* name : {"", ".OUT", "..OUT", "res/", "res/.OUT", "a.b/.x"}) {
    EXPECT_TRUE(IsEmptyReportName(name)) << name;
  }
  for (const char* name : {"R", "R.", "../R.OUT", ".d/R.OUT", ":.OUT", "\\.OUT"}) {
    EXPECT_FALSE(IsEmptyReportName(name)) << name;
  }
}

TEST(ReportNames, ExtensionOfAFileName) {
  EXPECT_EQ(FileExtension("TEST.DAT"), ".DAT");
  EXPECT_EQ(FileExtension("a.b/README"), "");
  EXPECT_EQ(FileExtension("/a.b/RUN.OUTX"), ".OUTX");
  EXPECT_EQ(FileExtension("x.y:R"), ".y:R");
  EXPECT_EQ(FileExtension("R."), ".");
  EXPECT_EQ(ChangeFileExtension("a.b/name", ".DAT"), "a.b/name.DAT");
  EXPECT_EQ(ChangeFileExtension("a/x.y.out", ".DAT"), "a/x.y.DAT");
  EXPECT_EQ(ChangeFileExtension("x.y:R", ""), "x");
}

}  // namespace
}  // namespace svx

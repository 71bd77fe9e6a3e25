/*
 * Tests the plan window's DAT file handling from end to end. File > Save runs Test Data on the
 * grids, writes a fixed text layout, keeps any replaced file as a .BAK beside it, and refuses
 * values or paths it cannot write. File > Open parses a DAT file, names a failing line counted
 * from the file's start, and fills the grids and engine tables only when the whole system reads
 * and fits what the window shows. Every box and file dialog is answered from the boxes_ queue in
 * the order the window asks, so each test must queue exactly the answers it will consume. A
 * system-call watch observes or refuses renames and links during a save, and the last tests carry
 * files between the window and the engine's own reader and writer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "ExpPlanDat.h"
#include "NumText.h"
#include "PLEX_EQ.h"
#include "PlanSupport.h"
#include "RunHarness.h"
#include "SmallFileSystem.h"
#include "SystemCalls.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

// Replaces only the first occurrence; a missing `what` is reported as a test failure and the text
// comes back unchanged, so a fixture edit that no longer matches shows up instead of silently
// testing the unedited file.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const std::string::size_type at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// All helpers feed the boxes_ answer queue, which is consumed in order: a left-over or missing
// answer shifts every later box of the test.
class ExpPlanDatTest : public PlanTest {
 protected:
  // File > Save into `path` with the boxes of a successful Test Data, Yes
  // to the overwrite question, and `boxesAfter` boxes answered with OK.
  bool Save(const QString& path, bool overwrite = false, int boxesAfter = 0) {
    // The two OKs acknowledge the two count messages Test Data shows before the save dialog
    // (points, then compounds), as SaveWritesTheLayoutByteForByte checks.
    boxes_.Answer(BoxResult::Ok);
    boxes_.Answer(BoxResult::Ok);
    boxes_.AnswerSave(path);
    // The overwrite question only comes for an existing file, so callers pass true exactly when
    // the path exists; a Yes queued otherwise would answer the next, unrelated box.
    if (overwrite) boxes_.Answer(BoxResult::Yes);
    for (int i = 0; i < boxesAfter; ++i) boxes_.Answer(BoxResult::Ok);
    // Returns the window's result: false for a refusal, a No or Cancel, or an I/O error, in which
    // case `boxesAfter` must cover the error box.
    return Plan().MenuSaveClick();
  }
  // File > Open of a file of the program folder holding `text`, with
  // `boxesAfter` boxes answered with OK; the data before count as saved.
  void Open(const std::string& name, const std::string& text, int boxesAfter = 0) {
    WriteFile(file(name), text);
    // Clearing Modified keeps the "Save input data?" question from coming before the dialog, which
    // would take the queued open answer out of order.
    Plan().Modified = false;
    boxes_.AnswerOpen(Path(QString::fromStdString(name)));
    for (int i = 0; i < boxesAfter; ++i) boxes_.Answer(BoxResult::Ok);
    Plan().MenuOpenClick();
  }
  // The extension test is case-sensitive, so it looks only for the upper-case names a save would
  // create; used to prove that a refused save wrote nothing.
  bool AnyDatFile() const {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".DAT" || entry.path().extension() == ".BAK") return true;
    }
    return false;
  }
  void SaveSmallSystem(const char* name = "SMALL.DAT") {
    EnterSmallSystem();
    // A fatal ASSERT inside a helper only returns from the helper, so a test calling this keeps
    // running after a failed save.
    ASSERT_TRUE(Save(Path(QString::fromLatin1(name))));
  }
  // The fixture text has LF line ends and padded "/ comment" columns; many tests edit it with
  // Replaced, which needs those exact spaces.
  std::string Nmr11() const { return Fixture("NMR11.DAT"); }
};

// --- Save ------------------------------------------------------------------

TEST_F(ExpPlanDatTest, SaveWritesTheLayoutByteForByte) {
  SaveSmallSystem();
  // kSmallSystemFile is the expected byte image, CR LF line ends included.
  EXPECT_EQ(ReadFile(file("SMALL.DAT")), kSmallSystemFile);
  EXPECT_EQ(boxes_.Texts(), QStringList({"Number of Experimental Points = 5", "Number of Compounds = 3"}));
  // The save dialog is the last box because the two count messages come before it.
  const RecordedBox& dialog = boxes_.Asked[boxes_.Asked.size() - 1];
  EXPECT_EQ(dialog.Kind, BoxKind::SaveFile);
  EXPECT_EQ(dialog.Caption, QStringLiteral("Save input data as the *.DAT file"));
  EXPECT_EQ(dialog.Filter, QStringLiteral("DATA File (*.DAT)|*.DAT"));
  EXPECT_EQ(Plan().windowTitle(), QStringLiteral("Data and Speciation.   File: SMALL.DAT"));
  EXPECT_FALSE(Plan().Modified);
  EXPECT_EQ(E.InputSaved, 1);
  // No X.DAT existed before this save, so there was nothing to rename to SMALL.BAK.
  EXPECT_FALSE(fs::exists(file("SMALL.BAK"))) << "nothing to back up";
}

// One reactant with ten species: species 1 keeps log beta 0, and species s = 2..10 get log beta s,
// no fit flags, shift 1 and s units of the reactant, so the saved list of log betas has exactly
// ten values.
TEST_F(ExpPlanDatTest, AListOfTenValuesIsFollowedByAnEmptyLine) {
  AddReactant();
  Species().SetCells(3, 1, QStringLiteral("0"));
  for (int s = 2; s <= 10; ++s) {
    // Columns 1 to 5 are log beta, its fit flag, the shift, its fit flag and the coefficient of
    // the single reactant (column 5 being the first reactant column).
    const QString row[] = {QString::number(s), "N", "1", "N", QString::number(s)};
    for (int c = 1; c <= 5; ++c) Species().SetCells(c, s, row[c - 1]);
  }
  ASSERT_TRUE(Save(Path(QStringLiteral("TEN.DAT"))));
  const std::string text = ReadFile(file("TEN.DAT"));
  const std::string betas =
      "     0.00000,     2.00000,     3.00000,     4.00000,     5.00000,     6.00000,     7.00000,     8.00000,"
      "     9.00000,    10.00000,\r\n\r\n0,0,0,0,0,0,0,0,0,0,\r\n\r\n0,\r\n";
  // Each value takes a twelve-character field with five decimals, e.g. 10 gives "    10.00000,"; a
  // full list of ten ends its line and is followed by an empty one, and the same holds for the
  // list of ten zeros after it.
  EXPECT_NE(text.find(betas), std::string::npos) << text;
  // No points: the lists of the values and the totals are empty lines.
  EXPECT_NE(text.find("1,\r\n1,\r\n\r\n\r\n"), std::string::npos) << text;
}

TEST_F(ExpPlanDatTest, ASavedSystemLoadsBackToTheSameTables) {
  SaveSmallSystem();
  // Expected coefficients of reactants 1 and 2 for species 1 to 3: the two free reactants, then
  // the 1:1 complex.
  const int stoich[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  // No Modified reset is needed: the save just done cleared it, so Open asks no save question
  // first.
  boxes_.AnswerOpen(Path(QStringLiteral("SMALL.DAT")));
  Plan().MenuOpenClick();
  EXPECT_FALSE(Plan().InputError);
  // Letter names and formula names; the values as the general form shows them.
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"A", "B"}));
  // Column 0 holds species names: a reactant's letter, or the formula built from the letters for a
  // complex; row 0 from column 5 on holds the reactant names.
  EXPECT_EQ(Species().Cells(0, 1), QStringLiteral("A"));
  EXPECT_EQ(Species().Cells(0, 3), QStringLiteral("AB"));
  EXPECT_EQ(Species().Cells(6, 0), QStringLiteral("B"));
  EXPECT_EQ(Data().Cells(1, 2), QStringLiteral("7.5"));
  EXPECT_EQ(Data().Cells(3, 5), QStringLiteral("0.008"));
  EXPECT_EQ(Species().Cells(1, 3), QStringLiteral("2.5"));
  EXPECT_EQ(Species().Cells(2, 3), QStringLiteral("Y"));
  EXPECT_EQ(Species().Cells(2, 1), QStringLiteral("N"));
  EXPECT_EQ(Species().Cells(3, 1), QStringLiteral("7.2"));
  EXPECT_EQ(Plan().EditStep->text(), QStringLiteral("0.12"));
  // Row 6 is empty because the saved system has five points.
  EXPECT_EQ(Data().Cells(1, 6), QString());
  EXPECT_EQ(Plan().windowTitle(), QStringLiteral("Data and Speciation.   File: SMALL.DAT"));
  EXPECT_TRUE(Plan().Modified);
  // The load ran Test Data: the tables hold the grids' system.
  EXPECT_EQ(E.NumSpecies, 3);
  EXPECT_EQ(E.BlockPoints[1], 5);
  for (int s = 1; s <= 3; ++s) {
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(E.Stoich(s, j), stoich[s - 1][j - 1]);
  }
  // Exact long double comparisons: the reader must produce the same long double as the literal,
  // not a double rounded copy.
  EXPECT_EQ(E.Yexp[5], 8.1L);
  EXPECT_EQ(E.TotalConc(1, 2), 0.0005L);
  EXPECT_EQ(E.LgBeta[3], 2.5L);
  // 1e-20 is the tolerance the save wrote, as the E-format value in
  // ValuesThatTheLayoutCannotHoldAreRefused shows.
  EXPECT_EQ(E.Eps, 1e-20L);
  EXPECT_EQ(Plan().DataTitle, QStringLiteral("Exp. method: NMR; Reagents: A B; Product(s):AB"));

  // Saved again, the file differs only in its title.
  boxes_.Asked.clear();
  ASSERT_TRUE(Save(Path(QStringLiteral("AGAIN.DAT"))));
  // The title is built from the reactant names, so after the load renamed M L to A B only that
  // text changes; every number survives the round trip byte for byte.
  EXPECT_EQ(ReadFile(file("AGAIN.DAT")),
            Replaced(kSmallSystemFile, "Reagents: M L; Product(s):ML", "Reagents: A B; Product(s):AB"));
}

TEST_F(ExpPlanDatTest, SavingOverAFileKeepsTheOldOneAsBak) {
  // X.BAK in the working folder is a decoy: the backup must go beside the chosen file in "sub",
  // replacing the older backup there.
  fs::create_directory(file("sub"));
  WriteFile(file("sub/X.DAT"), "old contents\r\n");
  WriteFile(file("sub/X.BAK"), "older backup\r\n");
  WriteFile(file("X.BAK"), "not this one\r\n");
  EnterSmallSystem();
  ASSERT_TRUE(Save(Path(QStringLiteral("sub/X.DAT")), true));
  // The question names the full path and offers Yes, No and Cancel.
  EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("OK to overwrite ") + Path(QStringLiteral("sub/X.DAT")));
  EXPECT_EQ(boxes_.Asked.back().Buttons, BoxButtons::YesNoCancel);
  EXPECT_EQ(ReadFile(file("sub/X.DAT")), kSmallSystemFile);
  EXPECT_EQ(ReadFile(file("sub/X.BAK")), "old contents\r\n") << "the backup stands beside the chosen file";
  EXPECT_EQ(ReadFile(file("X.BAK")), "not this one\r\n") << "the working folder's backup is not touched";
  EXPECT_EQ(Plan().windowTitle(), QStringLiteral("Data and Speciation.   File: X.DAT"));
}

// The name of the saved file holds the old file or the new one, whole, after
// every rename and link of the save: a crash at any point leaves a DAT. Where
// the file system takes no hard link, the backup is a copy.
TEST_F(ExpPlanDatTest, TheSavedFileKeepsItsNameAtEveryStepOfTheBackup) {
  EnterSmallSystem();
  // The same save runs twice, once with hard links allowed and once with every link refused with
  // EPERM, which forces the copy path.
  for (const bool linksRefused : {false, true}) {
    SCOPED_TRACE(linksRefused ? "links refused" : "links taken");
    WriteFile(file("X.DAT"), "old contents\r\n");
    WriteFile(file("X.BAK"), "older backup\r\n");
    std::vector<std::string> states;
    {
      SystemCallWatch watch;
      watch.Before = [&](SystemCall& call) {
        // A nonzero errno returned from Before refuses the watched call with that error; zero lets
        // it run.
        return linksRefused && call.What == SystemCall::Kind::Link ? EPERM : 0;
      };
      watch.After = [&](const SystemCall& call) {
        // Only renames and links can change what X.DAT names, so the contents are sampled after
        // each of them.
        if (call.What != SystemCall::Kind::Rename && call.What != SystemCall::Kind::Link) return;
        const std::string now = fs::exists(file("X.DAT")) ? ReadFile(file("X.DAT")) : "no X.DAT";
        states.push_back(now == "old contents\r\n" ? "old" : now == kSmallSystemFile ? "new" : now);
      };
      ASSERT_TRUE(Save(Path(QStringLiteral("X.DAT")), true));
      // Even when links are refused, the save must have tried one before falling back to a copy.
      EXPECT_EQ(watch.Of(SystemCall::Kind::Link).empty(), false) << "the backup is tried as a link first";
    }
    ASSERT_FALSE(states.empty());
    // Any sample that is neither whole file (a partial write or "no X.DAT") fails here and is
    // printed.
    for (const std::string& state : states) EXPECT_TRUE(state == "old" || state == "new") << state;
    EXPECT_EQ(states.back(), "new");
    EXPECT_EQ(ReadFile(file("X.DAT")), kSmallSystemFile);
    EXPECT_EQ(ReadFile(file("X.BAK")), "old contents\r\n");
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 is a prefix test: any other name starting with "X." is a temporary
      // the save left behind.
      EXPECT_TRUE(name.rfind("X.", 0) != 0 || name == "X.BAK" || name == "X.DAT") << "left behind: " << name;
    }
  }
}

// A backup that already is the saved file itself, by a hard link or left so by
// a save whose last step failed, becomes the old file beside the new one, and
// nothing else is left behind.
TEST_F(ExpPlanDatTest, ABackupThatIsTheSavedFileItselfEndsAsTheOldFile) {
  EnterSmallSystem();
  const QString dat = Path(QStringLiteral("X.DAT"));
  // Two ways to start with X.BAK and X.DAT naming the same file; each must still end with the old
  // contents in X.BAK and the new ones in X.DAT.
  const std::pair<const char*, std::function<void()>> starts[] = {
      {"hard link", [&] { fs::create_hard_link(file("X.DAT"), file("X.BAK")); }},
      {"a save whose last rename failed",
       [&] {
         WriteFile(file("X.BAK"), "older backup\r\n");
         SystemCallWatch watch;
         watch.Before = [&](SystemCall& call) {
           // Only the final rename onto X.DAT is refused (EIO), which leaves the backup step done
           // and the two names on one file.
           return call.What == SystemCall::Kind::Rename && call.To == dat.toStdString() ? EIO : 0;
         };
         boxes_.Asked.clear();
         // The extra OK answers the error box; the save reports failure with errno 5 and the path.
         EXPECT_FALSE(Save(dat, true, 1));
         EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("I/O error 5 (Input/output error): '") + dat + "'");
       }},
  };
  for (const auto& [how, makeSame] : starts) {
    SCOPED_TRACE(how);
    fs::remove(file("X.BAK"));
    WriteFile(file("X.DAT"), "old contents\r\n");
    makeSame();
    // equivalent proves both names point at the same file, the situation this test needs before
    // the save.
    ASSERT_TRUE(fs::equivalent(file("X.DAT"), file("X.BAK")));
    std::vector<std::string> states;
    {
      SystemCallWatch watch;
      // Unlike the previous test, this samples after every watched call, not only renames and
      // links.
      watch.After = [&](const SystemCall&) {
        const std::string now = fs::exists(file("X.DAT")) ? ReadFile(file("X.DAT")) : "no X.DAT";
        states.push_back(now == "old contents\r\n" ? "old" : now == kSmallSystemFile ? "new" : now);
      };
      ASSERT_TRUE(Save(dat, true));
    }
    for (const std::string& state : states) EXPECT_TRUE(state == "old" || state == "new") << state;
    EXPECT_EQ(ReadFile(file("X.DAT")), kSmallSystemFile);
    EXPECT_EQ(ReadFile(file("X.BAK")), "old contents\r\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("X.", 0) == 0) names.push_back(name);
    }
    // Directory order is unspecified, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"X.BAK", "X.DAT"})) << "no temporary name is left";
  }
}

TEST_F(ExpPlanDatTest, NoOrCancelToTheOverwriteQuestionChangesNothing) {
  WriteFile(file("X.DAT"), "old contents\r\n");
  EnterSmallSystem();
  // Both No and Cancel must abort before any file is touched.
  for (BoxResult answer : {BoxResult::No, BoxResult::Cancel}) {
    boxes_.Answer(BoxResult::Ok);
    boxes_.Answer(BoxResult::Ok);
    boxes_.AnswerSave(Path(QStringLiteral("X.DAT")));
    boxes_.Answer(answer);
    // The answers are queued by hand because the fourth one is not the Yes that Save would queue.
    EXPECT_FALSE(Plan().MenuSaveClick());
  }
  EXPECT_EQ(ReadFile(file("X.DAT")), "old contents\r\n");
  EXPECT_FALSE(fs::exists(file("X.BAK")));
  // The title keeps the caption of unsaved data and the data stay modified.
  EXPECT_EQ(Plan().windowTitle(), QStringLiteral("Experimental Data and Speciation"));
  EXPECT_TRUE(Plan().Modified);
}

TEST_F(ExpPlanDatTest, TwoFailedSavesInARowLeaveTheFileAndItsBackup) {
  WriteFile(file("X.DAT"), "the data\r\n");
  WriteFile(file("X.BAK"), "the backup\r\n");
  EnterSmallSystem();
  // Test Data fails: no dialog, nothing touched.
  Species().SetCells(1, 3, QStringLiteral("x"));
  for (int i = 0; i < 2; ++i) {
    boxes_.Answer(BoxResult::Ok);
    boxes_.Answer(BoxResult::Ok);
    EXPECT_FALSE(Plan().MenuSaveClick());
  }
  // Each of the two tries shows the points message and then the error; the compounds count is
  // never reached.
  EXPECT_EQ(boxes_.Texts(), QStringList({"Number of Experimental Points = 5", "Incorrect Log BETA for Compound 3",
                                         "Number of Experimental Points = 5", "Incorrect Log BETA for Compound 3"}));
  // A value that the layout cannot hold fails the same way.
  Species().SetCells(1, 3, QStringLiteral("2.5"));
  // 1e-9 rounds to 0 at the eight decimals kept for a concentration, so Test Data passes (points
  // and compounds messages) and the layout check refuses with a third box.
  Data().SetCells(2, 3, QStringLiteral("1e-9"));
  boxes_.Asked.clear();
  for (int i = 0; i < 2; ++i) {
    boxes_.Answer(BoxResult::Ok);
    boxes_.Answer(BoxResult::Ok);
    boxes_.Answer(BoxResult::Ok);
    EXPECT_FALSE(Plan().MenuSaveClick());
  }
  for (const RecordedBox& box : boxes_.Asked) EXPECT_EQ(box.Kind, BoxKind::Message) << "no save dialog";
  EXPECT_EQ(ReadFile(file("X.DAT")), "the data\r\n");
  EXPECT_EQ(ReadFile(file("X.BAK")), "the backup\r\n");
  EXPECT_EQ(Plan().windowTitle(), QStringLiteral("Experimental Data and Speciation"));
}

TEST_F(ExpPlanDatTest, AReadOnlyFolderOrFileIsAnIoErrorAndTouchesNothing) {
  fs::create_directory(file("ro"));
  WriteFile(file("ro/X.DAT"), "the data\r\n");
  WriteFile(file("X.DAT"), "read-only data\r\n");
  ::chmod(file("ro").c_str(), 0555);
  ::chmod(file("X.DAT").c_str(), 0444);
  EnterSmallSystem();
  // Cases: an existing file in a read-only folder, a new file there, and a read-only file in a
  // writable folder.
  const std::pair<QString, const char*> cases[] = {{Path(QStringLiteral("ro/X.DAT")), "ro/X.DAT"},
                                                   {Path(QStringLiteral("ro/NEW.DAT")), "ro/NEW.DAT"},
                                                   {Path(QStringLiteral("X.DAT")), "X.DAT"}};
  for (const auto& [path, name] : cases) {
    boxes_.Asked.clear();
    // Whether the file exists decides if Save queues the overwrite Yes; the extra OK answers the
    // error box.
    const bool exists = fs::exists(path.toStdString());
    EXPECT_FALSE(Save(path, exists, 1));
    EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("I/O error 13 (Permission denied): '") + path + "'") << name;
    EXPECT_EQ(boxes_.Asked.back().Icon, BoxIcon::Error) << name;
  }
  ::chmod(file("ro").c_str(), 0755);
  EXPECT_EQ(ReadFile(file("ro/X.DAT")), "the data\r\n");
  EXPECT_EQ(ReadFile(file("X.DAT")), "read-only data\r\n");
  EXPECT_FALSE(fs::exists(file("ro/X.BAK")));
  EXPECT_FALSE(fs::exists(file("ro/NEW.DAT")));
  EXPECT_FALSE(fs::exists(file("X.BAK")));
  // The one entry is ro/X.DAT: no temporary or backup was created in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(file("ro")), fs::directory_iterator()), 1) << "no temporary file left";
  EXPECT_EQ(Plan().windowTitle(), QStringLiteral("Experimental Data and Speciation"));
  EXPECT_TRUE(Plan().Modified);
}

TEST_F(ExpPlanDatTest, ASaveThatTheDiskRefusesNamesTheSystemsReasonAndTouchesNothing) {
  TempDir other;
  SmallFileSystem disk(other.path());
  // The cases below need a file system that can be filled or made read-only, on its own folder.
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  WriteFile(other.file("X.DAT"), "the data\r\n");
  WriteFile(other.file("X.BAK"), "the backup\r\n");
  EnterSmallSystem();
  struct Case {
    const char* what;
    std::function<void()> refuse;
    const char* name;
    const char* error;
  };
  // Refusals accumulate: the disk filled in the second case stays full and is also read-only in
  // the third; the first case only names a folder that does not exist.
  const Case cases[] = {
      {"missing folder", [] {}, "gone/X.DAT", "I/O error 2 (No such file or directory): '"},
      {"full disk", [&] { disk.Fill(0); }, "X.DAT", "I/O error 28 (No space left on device): '"},
      {"read-only file system", [&] { disk.MakeReadOnly(); }, "X.DAT", "I/O error 30 (Read-only file system): '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.refuse();
    boxes_.Asked.clear();
    const QString path = QString::fromStdString(other.file(c.name));
    EXPECT_FALSE(Save(path, fs::exists(path.toStdString()), 1));
    // The message carries the errno and its system text, e.g. 28 "No space left on device", then
    // the path in quotes.
    EXPECT_EQ(boxes_.Texts().back(), QString::fromLatin1(c.error) + path + "'");
    EXPECT_EQ(boxes_.Asked.back().Icon, BoxIcon::Error);
    EXPECT_EQ(ReadFile(other.file("X.DAT")), "the data\r\n");
    EXPECT_EQ(ReadFile(other.file("X.BAK")), "the backup\r\n");
    // Exactly the two original files remain: no temporary and no new backup.
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"X.BAK", "X.DAT"}));
    EXPECT_TRUE(Plan().Modified);
  }
}

TEST_F(ExpPlanDatTest, TheSavedNameEndsInDat) {
  // A ".dat" extension in any case is kept as typed; any other extension is replaced, and a name
  // without one gets ".DAT"; a dot in a folder name ("a.b") is not an extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/x.dat", "/d/x.dat"},   {"/d/X.Dat", "/d/X.Dat"}, {"/d/x.DAT", "/d/x.DAT"}, {"/d/x.txt", "/d/x.DAT"},
      {"/d/x", "/d/x.DAT"},       {"/d/x.data", "/d/x.DAT"}, {"/d/a.b/x", "/d/a.b/x.DAT"}, {"/d/x.y.dat", "/d/x.y.dat"}};
  for (const auto& [chosen, saved] : cases) EXPECT_EQ(PlanDatFileName(QString::fromLatin1(chosen)), saved) << chosen;
  // Only the last extension is replaced by ".BAK": "x.y.dat" becomes "x.y.BAK".
  EXPECT_EQ(BackupFileName(QStringLiteral("/d/x.dat")), QStringLiteral("/d/x.BAK"));
  EXPECT_EQ(BackupFileName(QStringLiteral("/d/x.y.dat")), QStringLiteral("/d/x.y.BAK"));

  EnterSmallSystem();
  ASSERT_TRUE(Save(Path(QStringLiteral("plain"))));
  EXPECT_TRUE(fs::exists(file("plain.DAT")));
  ASSERT_TRUE(Save(Path(QStringLiteral("lower.dat"))));
  EXPECT_TRUE(fs::exists(file("lower.dat")));
  EXPECT_FALSE(fs::exists(file("lower.DAT")));
}

TEST_F(ExpPlanDatTest, ValuesThatTheLayoutCannotHoldAreRefused) {
  struct Case {
    bool speciesGrid;
    int col, row;
    const char* text;
    const char* box;
  };
  // Each case puts one value the layout cannot hold into one cell: a nonzero concentration that
  // rounds to 0 at eight decimals, or a number too long for its field; the box names the point,
  // reactant or compound.
  const Case cases[] = {
      {false, 2, 3, "4.9e-9",
       "Incorrect concentration: Exp. point 3; Reactant M (it would be written as 0: the DAT file keeps 8 decimals "
       "of a concentration)"},
      {false, 3, 1, "1e-12",
       "Incorrect concentration: Exp. point 1; Reactant L (it would be written as 0: the DAT file keeps 8 decimals "
       "of a concentration)"},
      {false, 3, 2, "1e30", "Incorrect concentration: Exp. point 2; Reactant L (the number is too long for the DAT file)"},
      {false, 1, 4, "1e24", "Incorrect exp. PROPERTY for experimental point 4 (the number is too long for the DAT file)"},
      {true, 3, 3, "-1e30", "Incorrect NMR Shift for Compound 3 (the number is too long for the DAT file)"},
      {true, 1, 3, "1e30", "Incorrect Log BETA for Compound 3 (the number is too long for the DAT file)"},
  };
  EnterSmallSystem();
  for (const Case& c : cases) {
    TStringGrid& grid = c.speciesGrid ? Species() : Data();
    const QString good = grid.Cells(c.col, c.row);
    grid.SetCells(c.col, c.row, QString::fromLatin1(c.text));
    boxes_.Asked.clear();
    // Three OKs: the two count messages and the refusal.
    for (int i = 0; i < 3; ++i) boxes_.Answer(BoxResult::Ok);
    EXPECT_FALSE(Plan().MenuSaveClick()) << c.text;
    EXPECT_EQ(boxes_.Texts().back(), QString::fromLatin1(c.box));
    // The good value goes back so the next case fails only on its own cell.
    grid.SetCells(c.col, c.row, good);
  }
  // The step keeps five decimals: 0.000004 would be written as 0.00000 and 0 itself is refused
  // too, while 1e27 does not fit its field.
  const std::pair<const char*, const char*> steps[] = {
      {"0.000004", "Incorrect Step (it would be written as 0: the DAT file keeps 5 decimals of the step)"},
      {"0", "Incorrect Step (it would be written as 0: the DAT file keeps 5 decimals of the step)"},
      {"1e27", "Incorrect Step (the number is too long for the DAT file)"}};
  for (const auto& [step, box] : steps) {
    Plan().EditStep->setText(QString::fromLatin1(step));
    boxes_.Asked.clear();
    for (int i = 0; i < 3; ++i) boxes_.Answer(BoxResult::Ok);
    EXPECT_FALSE(Plan().MenuSaveClick()) << step;
    EXPECT_EQ(boxes_.Texts().back(), QString::fromLatin1(box));
  }
  // None of the refusals above got as far as a dialog or a write.
  EXPECT_FALSE(AnyDatFile()) << "nothing was written";

  // Values that round to the last decimal are written; 0 stays 0.
  Plan().EditStep->setText(QStringLiteral("0.000006"));
  Data().SetCells(2, 3, QStringLiteral("6e-9"));
  Data().SetCells(3, 1, QStringLiteral("0"));
  ASSERT_TRUE(Save(Path(QStringLiteral("EDGE.DAT"))));
  const std::string text = ReadFile(file("EDGE.DAT"));
  // Concentrations take twelve-character fields with eight decimals.
  EXPECT_NE(text.find("  0.00200000,  0.00200000,  0.00000001,"), std::string::npos) << text;
  EXPECT_NE(text.find("  0.00000000,  0.00100000,"), std::string::npos) << text;
  // The step is written with five decimals, then the tolerance in E-format with a four-digit
  // exponent.
  EXPECT_NE(text.find("\r\n 0.00001, 1.000000E-0020\r\n"), std::string::npos) << text;
}

// --- Open ------------------------------------------------------------------

TEST_F(ExpPlanDatTest, OpenReadsTheFirstSystemWithItsComments) {
  // No boxes are queued: a good file opened over saved data asks nothing and shows no message.
  Open("NMR11.DAT", Nmr11());
  EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join('|').toStdString();
  const RecordedBox& dialog = boxes_.Asked[0];
  EXPECT_EQ(dialog.Kind, BoxKind::OpenFile);
  EXPECT_EQ(dialog.Caption, QStringLiteral("Select *.DAT file to open..."));
  EXPECT_EQ(dialog.Filter, QStringLiteral("DAT File (*.DAT)|*.DAT"));
  EXPECT_EQ(dialog.DefaultExt, QStringLiteral("DAT"));
  EXPECT_FALSE(Plan().InputError);
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"A", "B"}));
  // Grid cells show the values as read, with all their digits.
  EXPECT_EQ(Data().Cells(1, 1), QStringLiteral("7.2749260387"));
  EXPECT_EQ(Data().Cells(1, 10), QStringLiteral("8.2252304245"));
  EXPECT_EQ(Data().Cells(3, 10), QStringLiteral("0.01"));
  EXPECT_EQ(Data().Cells(1, 11), QString());
  EXPECT_EQ(Species().Cells(0, 3), QStringLiteral("AB"));
  EXPECT_EQ(Species().Cells(1, 3), QStringLiteral("2.5"));
  EXPECT_EQ(Species().Cells(3, 1), QStringLiteral("7.2"));
  EXPECT_EQ(Species().Cells(4, 3), QStringLiteral("Y"));
  EXPECT_EQ(Species().Cells(0, 4), QStringLiteral("4"));
  EXPECT_EQ(Plan().EditStep->text(), QStringLiteral("0.1"));
  EXPECT_FALSE(Plan().CheckBoxFitSysErr->isChecked());
  // The tolerance comes from the file, not from the window.
  EXPECT_EQ(E.Eps, 1e-16L) << "the file's tolerance stays with the system";
  EXPECT_EQ(E.BlockPoints[1], 10);
  EXPECT_EQ(E.Yexp[10], 8.2252304245L);
  EXPECT_EQ(Plan().windowTitle(), QStringLiteral("Data and Speciation.   File: NMR11.DAT"));
}

TEST_F(ExpPlanDatTest, LineEndsAndTheLastLineReadAlike) {
  const std::string lf = Nmr11();
  std::string noEnd = lf;
  noEnd.pop_back();  // "0.1 1e-16 / step, tolerance" without its line end
  // Removes the last comment and the line end, so the file ends right after the final digit of
  // 1e-16.
  std::string bare = Replaced(lf, "0.1 1e-16              / step, tolerance\n", "0.1 1e-16");
  const std::pair<const char*, std::string> cases[] = {
      {"LF", lf}, {"CR LF", Crlf(lf)}, {"no final line end", noEnd}, {"last value at the very end", bare},
      {"value before its comment", Replaced(lf, "2 3 1                  / reactants", "2 3 1/reactants")}};
  for (const auto& [what, text] : cases) {
    Open("F.DAT", text);
    EXPECT_FALSE(Plan().InputError) << what;
    EXPECT_EQ(E.Eps, 1e-16L) << what << ": the last digit belongs to its token";
    EXPECT_EQ(Plan().EditStep->text(), QStringLiteral("0.1")) << what;
    EXPECT_EQ(E.NumSpecies, 3) << what;
  }
  EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join('|').toStdString();
}

TEST_F(ExpPlanDatTest, ErrorsNameTheLineCountedFromTheStartOfTheFile) {
  // The second value of line 15 ends at a blank (14 line ends before it), the
  // last one at its line end, which counts.
  struct Case {
    const char* what;
    const char* with;
    const char* box;
  };
  const Case cases[] = {
      {"7.3804691196", "x", "The DATA file: error at line >= 14"},
      {"7.7750000000", "x", "The DATA file: error at line >= 15"},
      {"7.7750000000", "1.5.", "The DATA file: error at line >= 15"},
      {"1 1                    / print", "1 1 x                  / print", "The DATA file: error at line >= 12"},
      {"0 1                    / L", "0 y                    / L", "Error: line >= 8: see input of stoichiometric matrix."},
      {"0 1                    / L", "0 200                  / L", "Error: line >= 8: see input of stoichiometric matrix."},
  };
  // CR LF files must report the same line numbers as LF files, so CR never counts as a line of its
  // own.
  for (const bool crlf : {false, true}) {
    for (const Case& c : cases) {
      const std::string text = Replaced(Nmr11(), c.what, c.with);
      boxes_.Asked.clear();
      Open("BAD.DAT", crlf ? Crlf(text) : text, 1);
      EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(c.box)})) << c.with << (crlf ? " CR LF" : " LF");
      EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Warning"));
      EXPECT_TRUE(Plan().InputError);
    }
  }
  // After a load and a run the count starts again from the file's start.
  E.LineNo = 500;
  boxes_.Asked.clear();
  Open("BAD.DAT", Replaced(Nmr11(), "7.3804691196", "x"), 1);
  EXPECT_EQ(boxes_.Texts(), QStringList({"The DATA file: error at line >= 14"}));
}

TEST_F(ExpPlanDatTest, AFailedLoadLeavesTheGridsAndTheTables) {
  EnterSmallSystem();
  // QuietTest suppresses Test Data's boxes, so none need to be queued; this loads a known system
  // into the engine tables first.
  Plan().QuietTest = true;
  Plan().TestData();
  Plan().QuietTest = false;
  ASSERT_FALSE(Plan().InputError);
  const QString caption = Plan().windowTitle();
  Open("BAD.DAT", Replaced(Nmr11(), "7.7750000000", "x"), 1);
  EXPECT_TRUE(Plan().InputError);
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"M", "L"}));
  EXPECT_EQ(Data().Cells(1, 1), QStringLiteral("7.25"));
  EXPECT_EQ(Species().Cells(1, 3), QStringLiteral("2.5"));
  EXPECT_EQ(Plan().windowTitle(), caption);
  // The partly read file reached no table.
  EXPECT_EQ(E.BlockPoints[1], 5);
  EXPECT_EQ(E.Yexp[1], 7.25L);
  EXPECT_EQ(E.TotalConc(1, 2), 0.0005L);
  EXPECT_EQ(E.NumSpecies, 3);
  EXPECT_EQ(E.LineNo, 0) << "the reader counted its lines in tables of its own";
}

TEST_F(ExpPlanDatTest, SystemsTheWindowCannotShowAreRefusedWithAWarning) {
  // Each variant breaks one thing the window cannot show: more than one block, a data type other
  // than -1, a second calculation model, reagent species out of order, or fewer reagents than
  // reactants.
  std::string twoBlocks = Replaced(Nmr11(), "2 3 1                  / reactants", "2 3 2");
  std::string manyBlocks = Replaced(Nmr11(), "2 3 1                  / reactants", "2 3 257");
  std::string titration = Replaced(Nmr11(), "\n-1   ", "\n1    ");
  std::string models = Replaced(Nmr11(), "1 2                    / calculation", "2 2                    / calculation");
  std::string swapped = Replaced(Nmr11(), "1 2                    / reagent species", "2 1                    / reagent");
  std::string fewer = Replaced(Nmr11(), "2                      / reagents\n1 2 ", "1                      / reagents\n1 ");
  // With one reagent, the second reagent's line of totals is also removed so the file stays
  // readable up to the check.
  fewer = Replaced(fewer, "/ total L\n0.0002 0.0005 0.001 0.0015 0.002 0.003 0.004 0.006 0.008 0.01\n", "");
  const char* const oneReagent = "Current version of Solvarix is interactive for one reagent per reactant, in the "
                                 "order of the reactants, only";
  const std::pair<std::string, const char*> cases[] = {
      {twoBlocks, "Current version of Solvarix is interactive for one block data only"},
      {manyBlocks, "Current version of Solvarix is interactive for one block data only"},
      {titration, "Current version of Solvarix is interactive for batch NMR data only"},
      {models, "Current version of Solvarix is interactive for one calc. model only"},
      {swapped, oneReagent},
      {fewer, oneReagent},
  };
  for (const auto& [text, box] : cases) {
    boxes_.Asked.clear();
    Open("NO.DAT", text, 1);
    // Only one box, the warning; no read error follows it.
    EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(box)})) << "one box, the warning";
    EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Warning"));
    EXPECT_TRUE(Plan().InputError) << box;
    EXPECT_EQ(Plan().ReactantCount(), 0) << box;
    // The refusal comes before anything reaches the engine tables.
    EXPECT_EQ(E.NumSystems, 0) << "no table written";
  }
}

TEST_F(ExpPlanDatTest, CountsAndIndicesAreRefusedAsTheEngineRefusesThem) {
  // 100 species of one reactant, to offer 60 reagents.
  std::string many = "1\nMany\n1 2\n1 100 1\n1\n-1\n0 1 1\n";
  // Every species line is a single "1".
  for (int s = 1; s <= 100; ++s) many += "1\n";
  many += "60\n";
  // Limits the engine applies: 50 reagents, 50 reactants, 100 species, 3300 points per block,
  // reagent species numbered from 1 and not above the species count; a negative count, 4294967306
  // (2^32 + 10) and 256 are refused as read errors rather than taken in range.
  const struct {
    std::string text;
    const char* box;
  } cases[] = {
      {many, "The DATA file: error at line >= 108: 60 - too many reagents, it is more than 50."},
      {Replaced(Nmr11(), "1 2                    / reagent species", "1 0                    / reagent species"),
       "The DATA file: error at line >= 11: 0 - incorrect species number of reagent 2 (species are numbered from 1)."},
      {Replaced(Nmr11(), "1 2                    / reagent species", "1 4                    / reagent species"),
       "The number of input reagents (4) is more than the number of all species in solution (3)"},
      {Replaced(Nmr11(), "2                      / reagents", "4                      / reagents"),
       "The number of input reagents (4) is more than the number of species in solution 3"},
      {Replaced(Nmr11(), "2 3 1                  / reactants", "51 3 1"),
       "Too many basic components (reactants): it is more than 50"},
      {Replaced(Nmr11(), "2 3 1                  / reactants", "2 101 1"),
       "Too many species in solution: it is more than 100"},
      {Replaced(Nmr11(), "10                     / points", "3301"),
       "The number of data points in block is 3301 more than 3300"},
      {Replaced(Nmr11(), "2 3 1                  / reactants", "-2 3 1"), "The DATA file: error at line >= 3"},
      {Replaced(Nmr11(), "10                     / points", "4294967306"), "The DATA file: error at line >= 5"},
      {Replaced(Nmr11(), "0 0 1                  / fit the shift", "0 0 256"), "The DATA file: error at line >= 21"},
  };
  for (const auto& c : cases) {
    boxes_.Asked.clear();
    Open("NO.DAT", c.text, 1);
    EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(c.box)}));
    EXPECT_TRUE(Plan().InputError) << c.box;
    EXPECT_EQ(Plan().ReactantCount(), 0) << c.box;
  }
}

TEST_F(ExpPlanDatTest, AnOverlongTokenShowsOneBoxAndTheLoadFails) {
  // Both tokens are longer than 32 characters; each must give exactly one box, not one per extra
  // character.
  for (const char* token : {"7.27492603870000000000000000000000", "7.274926038700000000000000000000000000000"}) {
    boxes_.Asked.clear();
    Open("LONG.DAT", Replaced(Nmr11(), "7.2749260387", token), 1);
    EXPECT_EQ(boxes_.Texts(), QStringList({"Error: line >= 14: too long input number (word)."})) << token;
    EXPECT_TRUE(Plan().InputError);
    EXPECT_EQ(Plan().ReactantCount(), 0);
  }
  // 32 characters are a token.
  boxes_.Asked.clear();
  // The value padded to exactly 32 characters still reads as a token.
  Open("EXACT.DAT", Replaced(Nmr11(), "7.2749260387", "7.274926038700000000000000000000"));
  EXPECT_TRUE(boxes_.Texts().isEmpty());
  EXPECT_FALSE(Plan().InputError);
}

TEST_F(ExpPlanDatTest, WhatTheWindowCannotKeepIsNamedInOneWarning) {
  // Each replacement adds one thing the window does not keep (further systems, an offset, a flag,
  // a fit link, print control, a fitted offset, a header code); all of them are named together in
  // a single warning.
  std::string text = Replaced(Nmr11(), "1                      / one system", "2   ");
  text = Replaced(text, "0 1 1                  / offset", "0.5 1 1  / offset");
  text = Replaced(text, "1 2                    / reagent species", "1. 2 / reagent species");
  text = Replaced(text, "0 0 1                  / fit the shift", "0 0 12 / fit the shift");
  text = Replaced(text, "1 1                    / print", "1 0 / print");
  text = Replaced(text, "0                      / offset fixed", "1 / offset fitted");
  text = Replaced(text, "1 2                    / calculation", "1 3 / calculation");
  Open("LOST.DAT", text, 1);
  EXPECT_EQ(boxes_.Texts(), QStringList({"Current version of Solvarix keeps no fit links, reagent purity flags, block "
                                         "offset, factor and weight, print control, header code, further systems in "
                                         "the interactive data input."}));
  EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Warning"));
  EXPECT_FALSE(Plan().InputError) << "the system itself loads";
  // The fit link read for compound 3 is not kept: the cell shows no flag and the engine's value is
  // 0.
  EXPECT_EQ(Species().Cells(4, 3), QString()) << "a link is shown as no flag";
  // The offset fitted by the file is kept as the check box.
  EXPECT_TRUE(Plan().CheckBoxFitSysErr->isChecked()) << "the check box follows FitOffset";
  EXPECT_EQ(E.FitOffset[1], 1);
  EXPECT_EQ(E.BlockOffset[1], 0);
  EXPECT_EQ(E.FitAddValue(3, 1), 0);
  EXPECT_EQ(E.PrintControl[2], 1);
}

TEST_F(ExpPlanDatTest, OpenTakesOnlyExistingDatFiles) {
  WriteFile(file("data.txt"), Nmr11());
  // A file with another extension and a missing DAT file both get the same information box and
  // load nothing.
  for (const char* name : {"data.txt", "missing.DAT"}) {
    boxes_.Asked.clear();
    boxes_.AnswerOpen(Path(QString::fromLatin1(name)));
    boxes_.Answer(BoxResult::Ok);
    Plan().MenuOpenClick();
    EXPECT_EQ(boxes_.Texts(), QStringList({"Select an existing the *.DAT File."})) << name;
    EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Information"));
  }
  Open("data.dat", Nmr11());
  // "data.dat" loads: the extension test ignores case.
  EXPECT_EQ(Plan().ReactantCount(), 2) << "the extension in any case";
  boxes_.Asked.clear();
  // Cancelling the dialog keeps the system just loaded.
  boxes_.AnswerCancel(BoxKind::OpenFile);
  Plan().MenuOpenClick();
  EXPECT_EQ(Plan().ReactantCount(), 2);
}

TEST_F(ExpPlanDatTest, OpenAsksBeforeUnsavedDataAreReplaced) {
  // Adding a reactant leaves the data modified, so Open asks "Save input data?" before replacing
  // it.
  AddReactant(QStringLiteral("Q"));
  WriteFile(file("NMR11.DAT"), Nmr11());
  boxes_.AnswerOpen(Path(QStringLiteral("NMR11.DAT")));
  // Cancel stops the open: the reactant Q stays.
  boxes_.Answer(BoxResult::Cancel);
  Plan().MenuOpenClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?"}));
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"Q"}));

  boxes_.Asked.clear();
  boxes_.AnswerOpen(Path(QStringLiteral("NMR11.DAT")));
  // No discards the unsaved data and loads the file.
  boxes_.Answer(BoxResult::No);
  Plan().MenuOpenClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?"}));
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"A", "B"}));
}

// --- The engine's reader and writer ------------------------------------------

TEST_F(ExpPlanDatTest, ASystemSavedByTheWindowRunsInTheEngine) {
  SaveSmallSystem();
  Engine run;
  RecordingHost host(dir_.path().string());
  run.Host = &host;
  // IN.IN names the input DAT file and the output file for the engine run.
  WriteFile(file("IN.IN"), "SMALL.DAT\r\nSMALL.OUT\r\n");
  run.SelectedOutputFile = "SMALL.OUT";
  run.SingleStep = 1;
  RunSimplex(run);
  EXPECT_EQ(run.ErrCode, 0);
  EXPECT_EQ(run.StageIncomplete, 0);
  // The streamed text is only evaluated when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(host.Boxes.empty()) << host.Boxes.front().Text;
  EXPECT_EQ(run.NumSpecies, 3);
  EXPECT_EQ(run.BlockPoints[1], 5);
  EXPECT_EQ(run.DataType[1], -1);
  EXPECT_EQ(run.Yexp[2], 7.5L);
  EXPECT_EQ(run.TotalConc(4, 2), 0.004L);
  EXPECT_EQ(run.LgBeta[3], 2.5L);
  EXPECT_EQ(run.FitAddValue(3, 1), 1);
  EXPECT_EQ(run.Eps, 1e-20L);
  // PointScale must equal 1/0.002 computed in long double.
  EXPECT_EQ(run.PointScale[1], 1 / 0.002L);
  // One Table 1 row per experimental point.
  EXPECT_EQ(Table1Rows(ReadFile(file("SMALL.OUT"))).size(), 5u);
}

TEST_F(ExpPlanDatTest, ASystemWrittenByTheEngineLoadsInTheWindow) {
  Engine run;
  RecordingHost host(dir_.path().string());
  run.Host = &host;
  WriteFile(file("NMR11.DAT"), Nmr11());
  WriteFile(file("IN.IN"), "NMR11.DAT\r\nR.OUT\r\n");
  run.SelectedOutputFile = "R.OUT";
  run.SingleStep = 1;
  RunSimplex(run);
  ASSERT_EQ(run.ErrCode, 0);
  // The engine rewrites its input as CURRENT.OU~; it is copied to a .DAT name because Open takes
  // only DAT files.
  fs::copy_file(file("CURRENT.OU~"), file("ENGINE.DAT"));
  boxes_.AnswerOpen(Path(QStringLiteral("ENGINE.DAT")));
  Plan().MenuOpenClick();
  EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join('|').toStdString();
  EXPECT_FALSE(Plan().InputError);
  // The engine writes seven significant digits.
  EXPECT_EQ(Data().Cells(1, 1), QStringLiteral("7.274926"));
  EXPECT_EQ(Data().Cells(3, 2), QStringLiteral("0.0005"));
  EXPECT_EQ(Species().Cells(1, 3), QStringLiteral("2.5"));
  EXPECT_EQ(Species().Cells(4, 3), QStringLiteral("Y"));
  EXPECT_EQ(E.NumSpecies, 3);
  EXPECT_EQ(E.BlockPoints[1], 10);
  // The tolerance written by the engine reads back unchanged.
  EXPECT_EQ(E.Eps, 1e-16L);
}

}  // namespace
}  // namespace svx::test

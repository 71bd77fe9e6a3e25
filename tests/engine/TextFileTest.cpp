/*
 * Tests TextFile against the file system. Writing ends each line with CR LF, and reading accepts
 * LF, CR LF or a lone CR. Failed opens, closes and writes raise EInOutError. Rewrite empties a
 * file, Append keeps or creates it, and both follow a link to a regular file. A parameterised
 * suite crosses six things that are not regular files with the three ways of opening. Each open
 * runs in a child process under a deadline, so an open that would block fails its case instead of
 * hanging the run. The refusal's code and message are checked, and lstat confirms the thing is
 * left unchanged.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <ostream>
#include <tuple>
#include <vector>

#include "Errors.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace svx {
namespace {

using test::EngineTest;
using test::ReadFile;
using test::WriteFile;

// Generous: a refused open returns at once; only one that waits comes near it.
constexpr int kDeadlineSeconds = 20;

class TextFileTest : public EngineTest {};

// Write adds no line end and a bare WriteLn gives only CR LF, hence "ab\r\n\r\n".
TEST_F(TextFileTest, WritesCrLfAndReadsAnyLineEnd) {
  TextFile f;
  f.Assign(file("t.txt"));
  f.Rewrite();
  f.Write("a");
  f.WriteLn("b");
  f.WriteLn();
  f.Close();
  EXPECT_EQ(ReadFile(file("t.txt")), "ab\r\n\r\n");

  WriteFile(file("mixed.txt"), "one\ntwo\r\nthree\rfour");
  f.Assign(file("mixed.txt"));
  f.Reset();
  // The lone CR after "three" ends a line, and "four" is returned without any line end; Eof turns
  // true only once it has been read.
  EXPECT_EQ(f.ReadLine(), "one");
  EXPECT_EQ(f.ReadLine(), "two");
  EXPECT_EQ(f.ReadLine(), "three");
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadLine(), "four");
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadChar(), EofChar);
  f.Close();
}

TEST_F(TextFileTest, FailuresRaiseInOutError) {
  TextFile f;
  f.Assign(file("missing.txt"));
  // A file whose Reset failed is not open, so Close and WriteLn on it also throw.
  EXPECT_THROW(f.Reset(), EInOutError);
  EXPECT_THROW(f.Close(), EInOutError);
  EXPECT_THROW(f.WriteLn("x"), EInOutError);
  f.Assign(file("nofolder/x.txt"));
  EXPECT_THROW(f.Rewrite(), EInOutError);
  f.Assign(dir_.path().string());
  EXPECT_THROW(f.Rewrite(), EInOutError);
  EXPECT_THROW(f.Reset(), EInOutError);
  WriteFile(file("ro.txt"), "keep");
  ::chmod(file("ro.txt").c_str(), 0444);
  // With mode 0444 Rewrite must fail before truncating, so the content stays "keep", while Reset
  // for reading still succeeds.
  f.Assign(file("ro.txt"));
  EXPECT_THROW(f.Rewrite(), EInOutError);
  EXPECT_EQ(ReadFile(file("ro.txt")), "keep");
  f.Reset();
  EXPECT_THROW(f.WriteLn("x"), EInOutError);  // open for input only
  f.Close();
}

TEST_F(TextFileTest, RewriteEmptiesAFileAndAppendKeepsIt) {
  WriteFile(file("t.txt"), "a longer line than the new one\r\n");
  TextFile f;
  f.Assign(file("t.txt"));
  f.Rewrite();
  f.WriteLn("new");
  f.Close();
  // The old, longer content leaves no tail behind, so Rewrite truncates rather than overwrites.
  EXPECT_EQ(ReadFile(file("t.txt")), "new\r\n");
  f.Append();
  f.WriteLn("more");
  f.Close();
  EXPECT_EQ(ReadFile(file("t.txt")), "new\r\nmore\r\n");

  f.Assign(file("fresh.txt"));
  // Append on a name that does not exist creates the file.
  f.Append();
  f.WriteLn("first");
  f.Close();
  EXPECT_EQ(ReadFile(file("fresh.txt")), "first\r\n");

  // Through a link to a file: the file is written, the link stays.
  std::filesystem::create_symlink("fresh.txt", file("link.txt"));
  f.Assign(file("link.txt"));
  f.Rewrite();
  f.WriteLn("linked");
  f.Close();
  EXPECT_TRUE(std::filesystem::is_symlink(file("link.txt")));
  EXPECT_EQ(ReadFile(file("fresh.txt")), "linked\r\n");
  f.Reset();
  EXPECT_EQ(f.ReadLine(), "linked");
  f.Close();
}

// Something that is not a regular file in a file's place: every way of opening
// is refused at once, before anything is read or written, and the thing stays.
enum class Opening { Reset, Rewrite, Append };
// Indexed by the enum's value, so its order must match Opening.
const char* const kOpenings[] = {"Reset", "Rewrite", "Append"};
void PrintTo(Opening o, std::ostream* os) { *os << kOpenings[static_cast<int>(o)]; }

// Entries starting with "/dev/" become link targets through MakeNotAFile; the fifo is the case
// where an open for reading could wait for a writer.
const std::vector<std::string> kNotFiles = {"fifo", "/dev/zero", "/dev/urandom", "/dev/null", "socket", "folder"};

class TextFileNotAFile : public EngineTest,
                         public ::testing::WithParamInterface<std::tuple<std::string, Opening>> {};

TEST_P(TextFileNotAFile, IsRefusedAtOnceAndLeftAsItIs) {
  const std::string kind = std::get<0>(GetParam());
  const Opening opening = std::get<1>(GetParam());
  const std::string path = file("X.OUT");
  test::MakeNotAFile(kind, path);
  // lstat, not stat, so a link is compared as the link itself rather than the device it points to.
  struct stat before {};
  ASSERT_EQ(::lstat(path.c_str(), &before), 0);

  // The child returns the error's code and message, or "opened" when no error is raised; any other
  // exception's message is passed back by InChildWithin.
  const std::optional<std::string> outcome = test::InChildWithin(kDeadlineSeconds, [&]() -> std::string {
    TextFile f;
    f.Assign(path);
    try {
      if (opening == Opening::Reset) f.Reset();
      if (opening == Opening::Rewrite) f.Rewrite();
      if (opening == Opening::Append) f.Append();
    } catch (const EInOutError& e) {
      return std::to_string(e.Code) + " " + e.what();
    }
    return "opened";
  });
  ASSERT_TRUE(outcome.has_value()) << "the open waits";
  const bool folder = kind == "folder";
  // A folder is refused with EISDIR and the system's text for it, and everything else with ENXIO
  // and "Not a regular file"; the code appears twice, as the number and inside the message.
  const int code = folder ? EISDIR : ENXIO;
  EXPECT_EQ(*outcome, std::to_string(code) + " I/O error " + std::to_string(code) + " (" +
                          (folder ? std::string(std::strerror(EISDIR)) : "Not a regular file") + "): '" + path + "'");

  struct stat after {};
  ASSERT_EQ(::lstat(path.c_str(), &after), 0);
  // The same mode and inode show that the open neither replaced nor recreated the thing.
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  if (std::filesystem::is_symlink(path)) {
    EXPECT_EQ(std::filesystem::read_symlink(path).string(), kind);
  }
  if (kind == "folder") {
    EXPECT_TRUE(std::filesystem::is_empty(path));
  }
}

// Parameter names may hold only letters, digits and underscores: ("/dev/zero", Rewrite) becomes
// "Linkzero_Rewrite", ("fifo", Reset) becomes "fifo_Reset".
std::string CaseName(const ::testing::TestParamInfo<TextFileNotAFile::ParamType>& info) {
  std::string kind = std::get<0>(info.param);
  if (kind.rfind("/dev/", 0) == 0) kind = "Link" + kind.substr(5);
  return kind + "_" + kOpenings[static_cast<int>(std::get<1>(info.param))];
}

// Six kinds times three openings give 18 cases.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TextFileNotAFile,
    ::testing::Combine(::testing::ValuesIn(kNotFiles),
                       ::testing::Values(Opening::Reset, Opening::Rewrite, Opening::Append)),
    CaseName);

}  // namespace
}  // namespace svx

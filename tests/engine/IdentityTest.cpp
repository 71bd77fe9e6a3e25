// The identity guard: the examples and fixtures run through svx-run in every
// method, and every file a run writes, its exit status and its messages must
// equal the stored copy of tests/identity/expected (time lines masked). The
// copy comes from an earlier build (tests/identity/regenerate), so a change
// that alters any output byte shows here. A stored file NAME.gz is the
// compressed copy of the written file NAME.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunHarness.h"

namespace svx {
namespace {

using test::ReadFile;
using test::RunResult;
using test::WriteFile;

const std::string kIdentityDir = std::string(SVX_SOURCE_DIR) + "/tests/identity";

struct IdentityCase {
  std::string name, input, args;
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.input << " " << c.args; }

// The cases of cases.txt: name, input (from the source root) and the svx-run arguments.
std::vector<IdentityCase> ReadCases() {
  std::vector<IdentityCase> cases;
  std::ifstream in(kIdentityDir + "/cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    IdentityCase c;
    if (!(words >> c.name) || c.name[0] == '#') continue;
    words >> c.input;
    std::string word;
    while (words >> word) c.args += (c.args.empty() ? "" : " ") + word;
    cases.push_back(c);
  }
  return cases;
}

const std::string kCompressed = ".gz";

bool IsCompressed(const std::string& name) {
  const std::size_t n = kCompressed.size();
  return name.size() > n && name.compare(name.size() - n, n, kCompressed) == 0;
}

// The names of the written files that the folder holds, NAME for a stored NAME.gz.
std::vector<std::string> FileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (IsCompressed(name)) name.resize(name.size() - kCompressed.size());
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadDecompressed(const std::string& path) {
  std::string text;
  FILE* pipe = popen(("gzip -dc '" + path + "'").c_str(), "r");
  if (!pipe) return text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << path << ": gzip -dc failed";
  return text;
}

// The stored copy of the written file `name`.
std::string ReadExpected(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path plain = dir / name;
  if (std::filesystem::exists(plain)) return ReadFile(plain.string());
  return ReadDecompressed(plain.string() + kCompressed);
}

// Where two texts part: the line number and both lines.
std::string FirstDifference(const std::string& want, const std::string& got) {
  const std::vector<std::string> a = test::Lines(want), b = test::Lines(got);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<end of file>";
    const std::string y = i < b.size() ? b[i] : "<end of file>";
    if (x != y) return "line " + std::to_string(i + 1) + "\n  expected: " + x + "\n  written:  " + y;
  }
  return "line ends differ";
}

class IdentityTest : public test::RunHarness, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityTest, EveryFileEqualsTheStoredCopy) {
  const IdentityCase& c = GetParam();
  const std::filesystem::path expected = kIdentityDir + "/expected/" + c.name;
  ASSERT_TRUE(std::filesystem::is_directory(expected)) << expected << ": run tests/identity/regenerate";

  const std::string base = std::filesystem::path(c.input).filename().string();
  Input(base, ReadFile(std::string(SVX_SOURCE_DIR) + "/" + c.input));
  const RunResult r = Run(c.args);
  WriteFile(file("svx-run.log"), "exit status " + std::to_string(r.status) + "\n" + r.err);
  std::filesystem::remove(file(base));
  std::filesystem::remove(file("IN.IN"));

  EXPECT_EQ(FileNames(dir_.path()), FileNames(expected));
  for (const std::string& name : FileNames(expected)) {
    if (!std::filesystem::exists(file(name))) continue;
    const std::string want = ReadExpected(expected, name);
    const std::string got = test::MaskTimeLines(Read(name));
    EXPECT_TRUE(got == want) << name << ": " << FirstDifference(want, got);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IdentityTest, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<IdentityCase>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace svx

/*
 * Tests of WriteWholeFile and WholeFileWriter, which replace a file's whole contents. The usual
 * way writes a temporary file beside the target, syncs it, renames it onto the name and then syncs
 * the folder; SystemCallWatch records those calls, and its Before hook can make chosen ones fail.
 * Where the folder takes no new file, the direct option writes the target in place: room is
 * reserved first, and a failed write puts the old bytes back or reports kTargetDamaged. Every test
 * checks which error comes back, what the file holds afterwards and that no temporary file is
 * left.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <future>
#include <algorithm>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "Errors.h"
#include "PlainUser.h"
#include "RegularFile.h"
#include "SmallFileSystem.h"
#include "SystemCalls.h"
#include "TestSupport.h"
#include "WholeFile.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& path) { return QString::fromStdString(path); }

// Sorted, so that a listing compares equal to a sorted literal whatever order the folder yields. A
// temporary file left behind would show up here as an extra name.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The stat result is not checked; a failed call leaves st zeroed and gives 0. The mask keeps the
// permission, set-id and sticky bits and drops the file type.
unsigned Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The old text is longer than the new, so the replacement must also shorten the file. The second
// write shows that an empty QByteArray still creates a regular file of size 0.
TEST(WholeFile, ReplacesTheFileAndKeepsItsRights) {
  TempDir dir;
  WriteFile(dir.file("RUN.DAT"), "the old text, longer than the new\r\n");
  ::chmod(dir.file("RUN.DAT").c_str(), 0640);
  EXPECT_EQ(WriteWholeFile(Q(dir.file("RUN.DAT")), "new\r\n"), 0);
  EXPECT_EQ(ReadFile(dir.file("RUN.DAT")), "new\r\n");
  EXPECT_EQ(Mode(dir.file("RUN.DAT")), 0640u);
  EXPECT_EQ(WriteWholeFile(Q(dir.file("NEW.DAT")), QByteArray()), 0);
  EXPECT_TRUE(fs::is_regular_file(dir.file("NEW.DAT")));
  EXPECT_EQ(fs::file_size(dir.file("NEW.DAT")), 0u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"NEW.DAT", "RUN.DAT"})) << "no temporary file stays";
}

// Target() resolves the link, so the replacement is made in real/ and the link itself stays a
// link. Only RUN.OUT may be left in real/.
TEST(WholeFile, ALinkKeepsLeadingToTheFileThatIsReplaced) {
  TempDir dir;
  fs::create_directory(dir.file("real"));
  WriteFile(dir.file("real/RUN.OUT"), "old");
  fs::create_symlink(dir.file("real/RUN.OUT"), dir.file("RUN.OUT"));
  WholeFileWriter writer(Q(dir.file("RUN.OUT")));
  EXPECT_EQ(writer.Target(), Q(dir.file("real/RUN.OUT")));
  ASSERT_EQ(writer.Write("new"), 0);
  ASSERT_EQ(writer.Commit(), 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("RUN.OUT")));
  EXPECT_EQ(ReadFile(dir.file("real/RUN.OUT")), "new");
  EXPECT_EQ(Names(dir.file("real")), std::vector<std::string>{"RUN.OUT"});
}

// A folder with the target's name gives EISDIR and is left as it was, with nothing written beside
// it.
TEST(WholeFile, AFolderOfTheNameIsNoFileToReplace) {
  TempDir dir;
  fs::create_directory(dir.file("IN.IN"));
  EXPECT_EQ(WriteWholeFile(Q(dir.file("IN.IN")), "x"), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir.file("IN.IN")));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"IN.IN"});
}

// A save that said it succeeded outlasts a power cut: the new file is on the
// disk before it takes the name, and the folder, with the new name, after.
TEST(WholeFile, TheFolderIsSyncedOnceTheNewFileHasTakenTheName) {
  TempDir dir;
  const std::string target = dir.file("RUN.DAT");
  WriteFile(target, "old");
  SystemCallWatch watch;
  ASSERT_EQ(WriteWholeFile(Q(target), "new"), 0);
  std::ptrdiff_t renamed = -1, fileSynced = -1, folderSynced = -1;
  for (std::size_t i = 0; i < watch.Calls.size(); ++i) {
    const SystemCall& c = watch.Calls[i];
    // A successful rename onto the target's name marks the point after which the folder sync must
    // come.
    if (c.What == SystemCall::Kind::Rename && c.To == target && c.Result == 0) renamed = std::ptrdiff_t(i);
    // Fsync calls on a descriptor whose path starts with the target name plus a dot count only
    // before that rename, which is how the temporary file is recognised.
    if (c.What == SystemCall::Kind::Fsync && c.Path.rfind(target + ".", 0) == 0 && renamed < 0) {
      fileSynced = std::ptrdiff_t(i);
    }
    // The folder's descriptor path is compared with the canonical path, since descriptor paths
    // come as /proc resolves them, with links followed.
    if (c.What == SystemCall::Kind::Fsync && c.Path == fs::canonical(dir.path()).string() && renamed >= 0) {
      folderSynced = std::ptrdiff_t(i);
    }
  }
  EXPECT_GE(renamed, 0);
  EXPECT_GE(fileSynced, 0) << "the temporary file is synced before it takes the name";
  EXPECT_GT(folderSynced, renamed) << "the folder is synced after the rename";
  EXPECT_EQ(ReadFile(target), "new");
}

// A FIFO, a device or a socket of the name is refused at once and stays as
// it was; nothing is left beside it.
TEST(WholeFile, ANameThatIsNoRegularFileIsRefusedAndStaysAsItWas) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("FIFO.DAT").c_str(), 0644), 0);
  // A link to a FIFO, and (where nodes can be made) a device of our own: a
  // write that took a device's name would replace the machine's own.
  fs::create_symlink(dir.file("FIFO.DAT"), dir.file("LINK.DAT"));
  // mknod may be refused to an unprivileged run; the device case is then left out of the checks.
  const bool device = ::mknod(dir.file("NULL.DAT").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.file("SOCK.DAT");
  // sun_path must also hold the terminating null, so the path has to be strictly shorter than the
  // field.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // bind is what creates the socket file SOCK.DAT in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::vector<std::string> names = {"FIFO.DAT", "LINK.DAT", "SOCK.DAT"};
  // Inserted at index 2 to keep the list sorted (FIFO, LINK, NULL, SOCK), as Names returns it.
  if (device) names.insert(names.begin() + 2, "NULL.DAT");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(WriteWholeFile(Q(dir.file(name)), "new"), kNotARegularFile);
  }
  ::close(sock);
  EXPECT_TRUE(fs::is_fifo(dir.file("FIFO.DAT")));
  EXPECT_TRUE(fs::is_symlink(dir.file("LINK.DAT")));
  EXPECT_TRUE(!device || fs::is_character_file(dir.file("NULL.DAT")));
  EXPECT_TRUE(fs::is_socket(dir.file("SOCK.DAT")));
  EXPECT_EQ(Names(dir.path()), names);
}

TEST(WholeFile, AWriteThatIsNotCommittedChangesNothing) {
  TempDir dir;
  WriteFile(dir.file("RUN.DAT"), "old");
  {
    WholeFileWriter writer(Q(dir.file("RUN.DAT")));
    ASSERT_EQ(writer.Write("new"), 0);
    EXPECT_EQ(ReadFile(dir.file("RUN.DAT")), "old") << "not before the commit";
  }
  EXPECT_EQ(ReadFile(dir.file("RUN.DAT")), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"RUN.DAT"});
  WholeFileWriter unwritten(Q(dir.file("RUN.DAT")));
  // Commit with nothing written gives EBADF and leaves the old file.
  EXPECT_EQ(unwritten.Commit(), EBADF) << "nothing written, nothing to commit";
  EXPECT_EQ(ReadFile(dir.file("RUN.DAT")), "old");
}

TEST(WholeFile, TheReadOnlyAttributeRefusesEvenAnAdministrator) {
  TempDir dir;
  fs::create_directory(dir.file("ro"));
  WriteFile(dir.file("ro/IN.IN"), "old");
  WriteFile(dir.file("IN.IN"), "old");
  ::chmod(dir.file("IN.IN").c_str(), 0444);
  ::chmod(dir.file("ro").c_str(), 0555);
  // The first option is the one this test calls attribute; with it, each of the three cases gives
  // EACCES: a 0444 file in a writable folder, a file in a 0555 folder, and a new name in that
  // folder.
  const WholeFileOptions attribute{true, false};
  for (const std::string& path : {dir.file("IN.IN"), dir.file("ro/IN.IN"), dir.file("ro/NEW.IN")}) {
    EXPECT_EQ(WriteWholeFile(Q(path), "new", attribute), EACCES) << path;
  }
  ::chmod(dir.file("ro").c_str(), 0755);
  EXPECT_EQ(ReadFile(dir.file("IN.IN")), "old");
  EXPECT_EQ(ReadFile(dir.file("ro/IN.IN")), "old");
  EXPECT_EQ(Names(dir.file("ro")), std::vector<std::string>{"IN.IN"});
}

// Full, read-only and missing: the system's own code, and the old file whole.

struct FailedWrite {
  const char* name;
  std::function<void(SmallFileSystem&)> prepare;
  const char* path;  // in the small file system
  std::size_t size;  // of the new contents
  // The error the write must give.
  int code;
};

class WholeFileOnASmallDisk : public ::testing::TestWithParam<FailedWrite> {};

TEST_P(WholeFileOnASmallDisk, FailsWithTheSystemsReasonAndKeepsTheOldFile) {
  const FailedWrite& c = GetParam();
  TempDir dir;
  SmallFileSystem disk(dir.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  // The same old file and contents serve every case; each case must leave them untouched.
  const std::string old(1389, 'o');
  WriteFile(dir.file("H2L.SQD"), old);
  c.prepare(disk);
  // Each case runs twice, without and with the direct option, and both runs must give the same
  // code and keep the old file.
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct where no temporary file" : "temporary file only");
    // The second option is direct; the first is always false here.
    EXPECT_EQ(WriteWholeFile(Q(dir.file(c.path)), QByteArray(static_cast<qsizetype>(c.size), 'n'), {false, direct}),
              c.code);
    EXPECT_EQ(ReadFile(dir.file("H2L.SQD")), old);
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"H2L.SQD"}) << "no temporary file stays";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFileOnASmallDisk,
    ::testing::Values(FailedWrite{"FullDisk", [](SmallFileSystem& d) { d.Fill(0); }, "H2L.SQD", 1390, ENOSPC},
                      FailedWrite{"FullDiskOneCharacter", [](SmallFileSystem& d) { d.Fill(0); }, "H2L.SQD", 1, ENOSPC},
                      FailedWrite{"FullDiskNewFile", [](SmallFileSystem& d) { d.Fill(0); }, "NEW.SQD", 10, ENOSPC},
                      FailedWrite{"FewKilobytesFree", [](SmallFileSystem& d) { d.Fill(8192); }, "H2L.SQD", 20000,
                                  ENOSPC},
                      FailedWrite{"ReadOnly", [](SmallFileSystem& d) { d.MakeReadOnly(); }, "H2L.SQD", 10, EROFS},
                      FailedWrite{"ReadOnlyNewFile", [](SmallFileSystem& d) { d.MakeReadOnly(); }, "NEW.SQD", 10,
                                  EROFS},
                      FailedWrite{"MissingFolder", [](SmallFileSystem&) {}, "gone/H2L.SQD", 10, ENOENT}),
    [](const ::testing::TestParamInfo<FailedWrite>& c) { return std::string(c.param.name); });

TEST(WholeFile, ASmallDiskStillTakesWhatFits) {
  TempDir dir;
  SmallFileSystem disk(dir.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  // With Fill(8192), 6000 new bytes still fit, while FewKilobytesFree shows that 20000 do not.
  WriteFile(dir.file("H2L.SQD"), std::string(1389, 'o'));
  disk.Fill(8192);
  EXPECT_EQ(WriteWholeFile(Q(dir.file("H2L.SQD")), QByteArray(6000, 'n')), 0);
  EXPECT_EQ(ReadFile(dir.file("H2L.SQD")), std::string(6000, 'n'));
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"H2L.SQD"});
}

// A folder that takes no temporary file, with a file that may be written.

TEST(WholeFile, AFolderWithoutTheRightToAddAFileIsWrittenInPlaceWhereAllowed) {
  TempDir dir;
  const std::string folder = dir.file("locked");
  const std::string path =
      InLockedFolder(folder, "RUN.DAT", [](const std::string& p) { WriteFile(p, "the old text\r\n"); });
  {
    PlainUser user;
    if (!user.Ready()) GTEST_SKIP() << user.Why();
    // Without the direct option only a temporary file is tried, and the locked folder refuses it.
    EXPECT_EQ(WriteWholeFile(Q(path), "refused"), EACCES) << "a temporary file only";
    EXPECT_EQ(ReadFile(path), "the old text\r\n");
    const WholeFileOptions direct{false, true};
    {
      // An uncommitted direct writer of 3000 bytes leaves the old file as it was, size included.
      WholeFileWriter uncommitted(Q(path), direct);
      ASSERT_EQ(uncommitted.Write(QByteArray(3000, 'n')), 0);
    }
    EXPECT_EQ(ReadFile(path), "the old text\r\n") << "not even its size changes before the commit";
    EXPECT_EQ(WriteWholeFile(Q(path), "a longer text than the old\r\n", direct), 0);
    EXPECT_EQ(ReadFile(path), "a longer text than the old\r\n");
    // Writing a shorter text after a longer one checks that the file is cut to the new length.
    EXPECT_EQ(WriteWholeFile(Q(path), "short\r\n", direct), 0);
    EXPECT_EQ(ReadFile(path), "short\r\n") << "nothing of the longer text stays";
    // Direct writing needs an existing file; a new name in the locked folder is refused.
    EXPECT_EQ(WriteWholeFile(Q(dir.file("locked/NEW.DAT")), "x", direct), EACCES) << "no file to write in place";
  }
  // Checked once the PlainUser scope has ended.
  EXPECT_EQ(Names(folder), std::vector<std::string>{"RUN.DAT"});
}

TEST(WholeFile, AWriteInPlaceOnAFullDiskLeavesTheFileWhole) {
  TempDir dir;
  SmallFileSystem disk(dir.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  const std::string old(1389, 'o');
  const std::string path =
      InLockedFolder(dir.file("locked"), "H2L.SQD", [&](const std::string& p) { WriteFile(p, old); });
  disk.Fill(0);
  {
    PlainUser user;
    if (!user.Ready()) GTEST_SKIP() << user.Why();
    // The disk was filled after the file was made, so reserving 5000 bytes in place fails with
    // ENOSPC and the old contents stay.
    EXPECT_EQ(WriteWholeFile(Q(path), QByteArray(5000, 'n'), {false, true}), ENOSPC);
  }
  EXPECT_EQ(ReadFile(path), old);
}

// The write in place, case by case: the room reserved before a byte changes;
// a file system that cannot reserve it refuses the save; a write that fails
// once it has changed the file puts the old contents back, and where that
// fails too the file is named damaged; a FIFO is refused without waiting.
struct InPlaceCase {
  const char* name;
  int fallocateFails;  // the error that reserving the room gives, 0 for none
  // The target's pwrite and fsync calls in turn, one letter each: "h" writes
  // half its bytes, "x" fails with EIO, "+" goes through; past the end the
  // last letter holds, and none at all lets every call through.
  const char* writes;
  const char* syncs;
  int code;             // what the write gives
  const char* holds;    // "old", "new" or "half": the first half of the new contents only
};

class WholeFileInPlace : public ::testing::TestWithParam<InPlaceCase> {};

// The letter of `script` for its `n`th call, counted from 1.
char Step(const char* script, int n) {
  const std::size_t length = std::strlen(script);
  // n must be at least 1. For "hx+": n=1 gives 'h', n=2 gives 'x', and n=5 is cut to 3 and gives
  // '+'. An empty script always gives '+'.
  return length == 0 ? '+' : script[std::min<std::size_t>(std::size_t(n), length) - 1];
}

TEST_P(WholeFileInPlace, IsWholeOrNotAtAll) {
  const InPlaceCase& c = GetParam();
  TempDir dir;
  const std::string old(1389, 'o');
  const QByteArray bytes(3000, 'n');
  const std::string path =
      InLockedFolder(dir.file("locked"), "H2L.SQD", [&](const std::string& p) { WriteFile(p, old); });
  struct stat target {};
  ASSERT_EQ(::stat(path.c_str(), &target), 0);
  // Calls are matched to the target by inode and device, so calls on other descriptors, such as a
  // temporary file's, are never scripted or counted.
  auto isTarget = [&](const SystemCall& call) {
    struct stat st {};
    return call.Fd >= 0 && ::fstat(call.Fd, &st) == 0 && st.st_ino == target.st_ino && st.st_dev == target.st_dev;
  };
  {
    PlainUser user;
    if (!user.Ready()) GTEST_SKIP() << user.Why();
    SystemCallWatch watch;
    int writes = 0, syncs = 0;
    // Only the target's calls are steered. fallocate gets the case's error directly; pwrite and
    // fsync each take their own letter in turn. 'h' halves Count and lets the call through, and
    // 'x' fails it with EIO.
    watch.Before = [&](SystemCall& call) {
      if (!isTarget(call)) return 0;
      char step = '+';
      if (call.What == SystemCall::Kind::Fallocate) return c.fallocateFails;
      if (call.What == SystemCall::Kind::Pwrite) step = Step(c.writes, ++writes);
      if (call.What == SystemCall::Kind::Fsync) step = Step(c.syncs, ++syncs);
      if (step == 'h') call.Count /= 2;
      return step == 'x' ? EIO : 0;
    };
    WholeFileWriter writer(Q(path), {false, true});
    int code = writer.Write(bytes);
    // Commit runs only when Write succeeded, so code is the first failure of the two.
    if (code == 0) code = writer.Commit();
    EXPECT_EQ(code, c.code);
    if (code == kTargetDamaged) {
      EXPECT_EQ(writer.DamageCause(), EIO) << "the failed write's own reason";
    }
    // A pwrite on the target before any successful fallocate on it counts as written unreserved.
    bool reserved = false, writtenUnreserved = false;
    for (const SystemCall& call : watch.Calls) {
      if (!isTarget(call)) continue;
      if (call.What == SystemCall::Kind::Fallocate && call.Result == 0) reserved = true;
      if (call.What == SystemCall::Kind::Pwrite && !reserved) writtenUnreserved = true;
    }
    EXPECT_FALSE(writtenUnreserved) << "a byte written before the room was reserved";
  }
  const std::string holds = c.holds;
  // "half" means 1500 'n' bytes: the 3000 new bytes cut by the 'h' step.
  EXPECT_EQ(ReadFile(path), holds == "old" ? old : std::string(holds == "new" ? 3000 : 1500, 'n'));
  EXPECT_EQ(Names(dir.file("locked")), std::vector<std::string>{"H2L.SQD"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFileInPlace,
    ::testing::Values(InPlaceCase{"RoomReserved", 0, "", "", 0, "new"},
                      InPlaceCase{"RoomNotReservable", EOPNOTSUPP, "", "", EOPNOTSUPP, "old"},
                      InPlaceCase{"NoReservingAtAll", ENOSYS, "", "", ENOSYS, "old"},
                      InPlaceCase{"AWriteFailsMidway", 0, "hx+", "", EIO, "old"},
                      InPlaceCase{"AWriteFailsMidwayAndSoDoesPuttingTheOldBack", 0, "hx", "", kTargetDamaged, "half"},
                      // Nothing changed, nothing to put back: a plain refusal.
                      InPlaceCase{"AWriteFailsAtItsFirstByte", 0, "x", "", EIO, "old"},
                      InPlaceCase{"TheDiskRefusesTheNewContents", 0, "", "x+", EIO, "old"},
                      // The old contents are read back, but the disk did not take them.
                      InPlaceCase{"TheDiskRefusesTheOldContentsToo", 0, "", "x", kTargetDamaged, "old"}),
    [](const ::testing::TestParamInfo<InPlaceCase>& c) { return std::string(c.param.name); });

// The backup keeps the target under a second name; a target written in place
// has none to give, as its folder takes no new name.
TEST(WholeFile, AWriteInPlaceKeepsNoBackup) {
  TempDir dir;
  const std::string path =
      InLockedFolder(dir.file("locked"), "X.DAT", [](const std::string& p) { WriteFile(p, "old"); });
  fs::create_directory(dir.file("open"));
  PlainUser::Give(dir.file("open"));
  {
    PlainUser user;
    if (!user.Ready()) GTEST_SKIP() << user.Why();
    // A backup is refused both inside the locked folder and in a second folder; both must give
    // EACCES, and neither may leave a file.
    for (const std::string& backup : {dir.file("locked/X.BAK"), dir.file("open/X.BAK")}) {
      SCOPED_TRACE(backup);
      WholeFileWriter writer(Q(path), {false, true});
      ASSERT_EQ(writer.Write("new"), 0);
      EXPECT_EQ(writer.BackUpTarget(Q(backup)), EACCES);
    }
  }
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Names(dir.file("locked")), std::vector<std::string>{"X.DAT"});
  EXPECT_TRUE(fs::is_empty(dir.file("open"))) << "no backup made elsewhere either";
}

TEST(WholeFile, AFifoInAFolderWithoutTheRightToAddAFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = InLockedFolder(dir.file("locked"), "RUN.DAT",
                                          [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); });
  PlainUser user;
  if (!user.Ready()) GTEST_SKIP() << user.Why();
  // Run on another thread so that an open that waits for a FIFO reader cannot hang the test past
  // 20 seconds.
  auto write = std::async(std::launch::async, [&] { return WriteWholeFile(Q(fifo), "new", {false, true}); });
  if (write.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the write waits for a reader of the FIFO";
    // A reader lets the waiting open go on.
    ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  }
  // get() waits for the write to end, which may come only after the reader above has been opened.
  EXPECT_EQ(write.get(), kNotARegularFile);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(WholeFile, TheWriteErrorNamesCodeReasonAndFile) {
  const EInOutError e = WriteError(ENOSPC, QStringLiteral("IN.IN"));
  EXPECT_EQ(e.Code, ENOSPC);
  // The message holds the code's number, its system text and the file name in single quotes.
  EXPECT_STREQ(e.what(), "I/O error 28 (No space left on device): 'IN.IN'");
  EXPECT_EQ(SystemErrorText(EROFS), QStringLiteral("Read-only file system"));
}

}  // namespace
}  // namespace svx::test

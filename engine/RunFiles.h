// The files of one run and what stops the run from writing one of them, judged
// before the run writes anything: a run that could not end must not empty the
// report and the plot files of the run before it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace svx {

// Where a rewrite of `name` would write, found without creating or changing
// anything: links are followed as the open follows them, also to a file not
// made yet, and the file is told by the folder it lies in and its name there
// (so that two spellings of one place agree, whatever the path's text), and
// by its own identity when it exists.
struct RewriteTarget {
  // Why the name leads to no place a file could be (the open's error code:
  // a loop of links, a missing folder, a file in a folder's place, a name too
  // long); 0 when it leads to one.
  int Error = 0;
  // Why a file not made yet may not be made there, or why the file may not be
  // written (its or its folder's read-only attribute, no right to write, a
  // read-only file system); 0 when nothing is known to stand in the way.
  int WriteError = 0;
  dev_t FolderDev = 0;
  ino_t FolderIno = 0;
  std::string Leaf;
  bool Exists = false;
  dev_t Dev = 0;
  ino_t Ino = 0;
};
RewriteTarget FindRewriteTarget(const std::string& name);

// True when the two names lead to one file: one folder and one name in it,
// letter case aside, or one existing file under two names (hard links).
bool SameSpot(const RewriteTarget& a, const RewriteTarget& b);

// A name as a message shows it: a NUL character, which would end the name
// where the system reads it, is written as a backslash and a zero.
std::string ShownName(const std::string& name);
bool HoldsNul(const std::string& name);
inline constexpr const char* kNulInName = "its name holds a NUL character";

// How the run opens a file it writes: the output files and the input copy
// are opened again after they were written (to test them, or to read them).
enum class RunFileUse { Written, WrittenAndReadAgain };

// Why the run is refused: the caption of the box, its text, and the place of
// the refused file among the written ones.
struct RunFileRefusal {
  std::string Caption;
  std::string Text;
  std::size_t Index = 0;
};

class RunFiles {
 public:
  // A file the run reads; `role` names it in a clash ("the input file").
  void Reads(const std::string& name, const char* role);
  // The next file the run writes, in the order the run makes them, with the
  // caption of its failure box.
  void Writes(const std::string& name, const char* caption, RunFileUse use);
  // The plot files of every block a run of this report could write (the input
  // is not read yet, so its block count is not known); blocks whose files have
  // one name by the naming rule share it.
  void WritesBlockFiles(const std::string& selectedOutputFile);

  // The first written file that may not be written, in the run's order: a
  // name the system cannot take, no regular file, a name that leads nowhere,
  // one that leads to a file read or written before it, one that may not be
  // written. An existing file is opened as the run will open it (without
  // truncating it, and closed again), since only the open shows all that
  // refuses it (an append-only file, a file of another user in a shared
  // folder, one that may be written but not read). In each folder where a
  // file is not there yet, a file of the run's own is made as the run makes
  // its files, tested as the run tests them and removed, since only a file
  // made there shows what the umask or a default ACL gives it; one that is
  // refused refuses the first new file of that folder.
  std::optional<RunFileRefusal> FirstRefusal() const;

 private:
  struct File {
    std::string Name;
    const char* Caption;
    RunFileUse Use;
    const char* Role;
    RewriteTarget Spot;
    std::string Called() const;
  };
  std::string Obstacle(const File& file, std::size_t index) const;

  std::vector<File> read_;
  std::vector<File> written_;
};

}  // namespace svx

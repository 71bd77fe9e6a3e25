// Buffered text files with the platform's behaviour: a file variable bound to a
// name, closed or open for input or output; every failure raises EInOutError.
// Lines are written with CR LF; reading accepts CR LF, LF or a lone CR.
// Only regular files are opened, and never in a way that waits: a FIFO, device,
// socket or folder in a file's place is refused at once and left as it is.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/types.h>

namespace svx {

enum class FileMode { Closed, Input, Output };

// The error code of a name that is there but is no regular file (a FIFO, a
// device, a socket), as the system answers for a FIFO without a peer; a
// folder has EISDIR.
constexpr int kNotARegularFile = ENXIO;

// The reason given for an I/O error code: the system's words, except for a
// name that is no regular file, which is said as such.
std::string IoReasonText(int code);

// True when `name` is free for a new file or names a regular file (through
// links too); false for a FIFO, device, socket or folder.
bool IsRegularOrAbsent(const std::string& name);

// The one way files are opened here: a descriptor of the regular file
// `name`, opened with `flags` without waiting (O_NONBLOCK and O_CLOEXEC are
// added, and O_NONBLOCK is taken off again once the file is known to be
// regular); -1 with errno set when it cannot be opened or is no regular file.
// A name that is there as anything else is refused before it is opened, so
// that a device is never opened at all; O_TRUNC empties only a regular file.
int OpenRegularFile(const std::string& name, int flags, mode_t mode = 0666);

// False when the read-only attribute stands in the way of writing `name`: the
// owner's write bit of the file, or of its folder when the file is not there
// yet. It holds for a super-user too, as the attribute does.
bool OwnerMayWrite(const std::string& name);

// The character a read past the end of a text file returns.
constexpr char EofChar = '\x1A';

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(const std::string& name);
  const std::string& Name() const { return name_; }
  FileMode Mode() const { return mode_; }
  bool IsOpen() const { return mode_ != FileMode::Closed; }

  void Rewrite();  // create or truncate, open for output
  void Reset();    // open an existing file for input
  void Append();   // open for output at the end, creating the file when missing
  void Close();    // a file that is not open raises EInOutError (103)

  bool Eof();
  char ReadChar();  // EofChar at the end of the file
  std::string ReadLine();

  void Write(const std::string& text);
  void WriteLn(const std::string& text = std::string());

 private:
  enum class Access { Read, Rewrite, Append };
  void Open(Access access);
  [[noreturn]] void Fail(int code) const;
  void RequireMode(FileMode mode) const;

  std::string name_;
  std::FILE* file_ = nullptr;
  FileMode mode_ = FileMode::Closed;
};

}  // namespace svx

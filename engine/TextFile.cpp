#include "TextFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "Errors.h"

namespace svx {

namespace {
constexpr int kReadPastEnd = 100;
constexpr int kFileNotOpen = 103;
constexpr int kNotForInput = 104;
constexpr int kNotForOutput = 105;

std::string IoMessage(int code, const std::string& name) {
  std::string reason;
  switch (code) {
    case kReadPastEnd: reason = "Read beyond end of file"; break;
    case kFileNotOpen: reason = "File not open"; break;
    case kNotForInput: reason = "File not open for input"; break;
    case kNotForOutput: reason = "File not open for output"; break;
    default: reason = std::strerror(code); break;
  }
  return "I/O error " + std::to_string(code) + " (" + reason + "): '" + name + "'";
}

bool IsDirectory(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The owner's write bit stands for the read-only attribute of a file or folder,
// so that a read-only file is refused even to a super-user.
bool OwnerMayWrite(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) return (st.st_mode & S_IWUSR) != 0;
  const std::string::size_type slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  if (::stat(folder.c_str(), &st) != 0) return true;  // the open reports the missing folder
  return (st.st_mode & S_IWUSR) != 0;
}
}  // namespace

TextFile::~TextFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFile::Assign(const std::string& name) { name_ = name; }

void TextFile::Fail(int code) const { throw EInOutError(code, IoMessage(code, name_)); }

void TextFile::RequireMode(FileMode mode) const {
  if (mode_ == mode) return;
  if (mode_ == FileMode::Closed) Fail(kFileNotOpen);
  Fail(mode == FileMode::Input ? kNotForInput : kNotForOutput);
}

void TextFile::Open(FileMode mode, const char* how, bool writes) {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
    mode_ = FileMode::Closed;
  }
  if (IsDirectory(name_)) Fail(EISDIR);
  if (writes && !OwnerMayWrite(name_)) Fail(EACCES);
  file_ = std::fopen(name_.c_str(), how);
  if (file_ == nullptr) Fail(errno != 0 ? errno : EIO);
  mode_ = mode;
}

void TextFile::Rewrite() { Open(FileMode::Output, "wb", true); }
void TextFile::Reset() { Open(FileMode::Input, "rb", false); }
void TextFile::Append() { Open(FileMode::Output, "ab", true); }

void TextFile::Close() {
  if (file_ == nullptr) Fail(kFileNotOpen);
  std::FILE* f = file_;
  file_ = nullptr;
  mode_ = FileMode::Closed;
  if (std::fclose(f) != 0) Fail(errno != 0 ? errno : EIO);
}

bool TextFile::Eof() {
  RequireMode(FileMode::Input);
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) Fail(errno != 0 ? errno : EIO);
    return true;
  }
  std::ungetc(c, file_);
  return false;
}

char TextFile::ReadChar() {
  RequireMode(FileMode::Input);
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) Fail(errno != 0 ? errno : EIO);
    return EofChar;
  }
  return static_cast<char>(c);
}

std::string TextFile::ReadLine() {
  RequireMode(FileMode::Input);
  std::string line;
  for (;;) {
    const int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) Fail(errno != 0 ? errno : EIO);
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::getc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return line;
}

void TextFile::Write(const std::string& text) {
  RequireMode(FileMode::Output);
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail(errno != 0 ? errno : EIO);
}

void TextFile::WriteLn(const std::string& text) {
  Write(text);
  Write("\r\n");
}

}  // namespace svx

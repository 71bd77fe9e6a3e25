#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>


namespace svx {

namespace {

constexpr int kMaxLinkDepth = 128;
constexpr int kNameAttempts = 100;

// The file that a chain of links leads to (also when it does not exist yet);
// the path itself when it is no link or the chain does not end.
QString LinkTarget(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < kMaxLinkDepth && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

bool OwnerMayNotWrite(const QByteArray& native) {
  struct stat st {};
  return ::stat(native.constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

QByteArray RandomSuffix() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray suffix(".");
  for (int i = 0; i < 6; ++i) suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
  return suffix;
}

// Every byte at the start of the file, or the error code.
int WriteAtStart(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += n;
  }
  return 0;
}

}  // namespace

WholeFileWriter::WholeFileWriter(const QString& path, WholeFileOptions options)
    : target_(LinkTarget(path)), options_(options) {}

WholeFileWriter::~WholeFileWriter() { Refused(0); }

int WholeFileWriter::Refused(int code) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
  bytes_.clear();
  inPlace_ = false;
  written_ = false;
  return code;
}

int WholeFileWriter::Write(const QByteArray& bytes) {
  Refused(0);
  const QByteArray native = QFile::encodeName(target_);
  if (options_.ReadOnlyAttribute &&
      (OwnerMayNotWrite(QFile::encodeName(QFileInfo(target_).absolutePath())) || OwnerMayNotWrite(native))) {
    return EACCES;
  }
  struct stat st {};
  const bool exists = ::stat(native.constData(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && ::access(native.constData(), W_OK) != 0) return errno;

  int code = 0;
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    temporary_ = native + RandomSuffix();
    // A new file takes the usual rights, a replaced one keeps its own.
    fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? st.st_mode & 07777 : 0666);
    code = fd_ < 0 ? errno : 0;
    if (code != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    if (code != EACCES || !exists || !options_.DirectWhereNoTemporaryFile) return code;
    fd_ = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return errno;
    // The room is taken before a byte changes; the file keeps its size until
    // the commit. A file system that cannot reserve room is written as it is.
    if (!bytes.isEmpty() && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 && errno != EOPNOTSUPP) {
      return Refused(errno);
    }
    bytes_ = bytes;
    inPlace_ = true;
    written_ = true;
    return 0;
  }
  if (exists) ::fchmod(fd_, st.st_mode & 07777);  // past the creation mask
  if (const int failed = WriteAtStart(fd_, bytes); failed != 0) return Refused(failed);
  // A disk that turns the data down late says so here, before the old file goes.
  if (::fsync(fd_) != 0) return Refused(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Refused(errno);
  written_ = true;
  return 0;
}

int WholeFileWriter::Commit() {
  if (!written_) return Refused(EBADF);
  if (inPlace_) return WriteInPlace();
  if (::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0) return Refused(errno);
  temporary_.clear();
  written_ = false;
  return 0;
}

int WholeFileWriter::WriteInPlace() {
  int code = WriteAtStart(fd_, bytes_);
  if (code == 0 && ::ftruncate(fd_, bytes_.size()) != 0) code = errno;
  if (code == 0 && ::fsync(fd_) != 0) code = errno;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && code == 0) code = errno;
  return Refused(code);
}

int WriteWholeFile(const QString& path, const QByteArray& bytes, WholeFileOptions options) {
  WholeFileWriter writer(path, options);
  if (const int code = writer.Write(bytes); code != 0) return code;
  return writer.Commit();
}

QString SystemErrorText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

EInOutError WriteError(int code, const QString& name) {
  return EInOutError(code, "I/O error " + std::to_string(code) + " (" + std::strerror(code) + "): '" +
                              name.toLocal8Bit().toStdString() + "'");
}

}  // namespace svx

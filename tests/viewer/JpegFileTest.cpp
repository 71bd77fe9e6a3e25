// Reading picture files: full size, reduced for a preview, and the refusals.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include <QFile>
#include <QImageReader>

#include "JpegFile.h"
#include "ViewerTestSupport.h"

// Every read of this test program passes here first, so that a test sees the
// flags of a watched file's descriptor as each read finds them.
namespace {

struct WatchedFile {
  dev_t Device;
  ino_t Inode;
};
std::atomic<const WatchedFile*> watchedFile{nullptr};
// For each read of the watched file: whether its descriptor had O_NONBLOCK set.
std::vector<bool> watchedReadsNonBlocking;

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = [] {
    void* symbol = ::dlsym(RTLD_NEXT, "read");
    ssize_t (*fn)(int, void*, size_t);
    static_assert(sizeof fn == sizeof symbol);
    std::memcpy(&fn, &symbol, sizeof fn);
    return fn;
  }();
  struct stat st {};
  if (const WatchedFile* watched = watchedFile.load();
      watched != nullptr && ::fstat(fd, &st) == 0 && st.st_dev == watched->Device && st.st_ino == watched->Inode) {
    watchedReadsNonBlocking.push_back((::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0);
  }
  return real(fd, buffer, count);
}

namespace fotoview {
namespace {

using test::Near;
using test::TwoColourPicture;
using test::WriteBytes;
using test::WriteJpeg;

class JpegFileTest : public test::ViewerTest {};

TEST_F(JpegFileTest, DecodesAtFullSize) {
  const QString path = file("full.jpg");
  WriteJpeg(path, TwoColourPicture(QSize(1000, 700), Qt::yellow, Qt::darkBlue));
  const JpegReadResult read = ReadJpegFile(path);
  ASSERT_TRUE(read.Ok()) << test::Printable(read.Error);
  EXPECT_EQ(read.Picture.size(), QSize(1000, 700));
  EXPECT_TRUE(Near(read.Picture.pixelColor(10, 10), Qt::yellow));
  EXPECT_TRUE(Near(read.Picture.pixelColor(990, 690), Qt::darkBlue));
}

// The descriptor opened without waiting is read in the ordinary, waiting mode:
// a file system may answer a non-blocking read with EAGAIN rather than wait
// for its data.
TEST_F(JpegFileTest, TheFileIsReadWithoutNonBlockingMode) {
  const QString path = file("plain.jpg");
  WriteJpeg(path, QSize(64, 48));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  const WatchedFile watched{st.st_dev, st.st_ino};
  watchedReadsNonBlocking.clear();
  watchedFile = &watched;
  const JpegReadResult read = ReadJpegFile(path);
  watchedFile = nullptr;
  ASSERT_TRUE(read.Ok()) << test::Printable(read.Error);
  ASSERT_FALSE(watchedReadsNonBlocking.empty()) << "the file was read";
  for (const bool nonBlocking : watchedReadsNonBlocking) EXPECT_FALSE(nonBlocking);
}

// A larger picture is reduced to fit, keeping its proportions; a smaller one is not enlarged.
TEST_F(JpegFileTest, ReducedToFitWhenAsked) {
  const struct {
    QSize picture, expected;
  } cases[] = {
      {{400, 200}, {160, 80}},
      {{200, 400}, {80, 160}},
      {{160, 160}, {160, 160}},
      {{100, 50}, {100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
    const QString path = file("preview.JPG");
    WriteJpeg(path, c.picture);
    const JpegReadResult read = ReadJpegFile(path, QSize(160, 160));
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.Picture.size(), c.expected);
  }
}

// A header that promises more pixels than may be allocated gets a message of its own.
TEST_F(JpegFileTest, PictureTooLargeToShowIsNamedWithItsSize) {
  const QString path = file("huge.JPG");
  WriteJpeg(path, QSize(64, 48));
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray bytes = in.readAll();
  in.close();
  // Baseline frame header: FF C0, length, precision, height, width (big-endian).
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  bytes[sof + 5] = char(0x75), bytes[sof + 6] = char(0x30);  // 30000
  bytes[sof + 7] = char(0x9C), bytes[sof + 8] = char(0x40);  // 40000
  WriteBytes(path, bytes);
  // 40000 x 30000 pixels of 4 bytes are 4.8e9 bytes, far beyond the limit.
  ASSERT_LT(qint64(QImageReader::allocationLimit()) * 1024 * 1024, qint64(40000) * 30000 * 4);
  const JpegReadResult read = ReadJpegFile(path);
  EXPECT_TRUE(read.Picture.isNull());
  EXPECT_EQ(read.Error, "The picture in '" + path + "' is too large to show (40000 x 30000 pixels).");
}

// A pipe would block a reader until someone writes to it: it is refused unopened.
TEST_F(JpegFileTest, PipeIsRefusedWithoutOpeningIt) {
  const QString path = file("pipe.JPG");
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  const JpegReadResult read = ReadJpegFile(path);
  EXPECT_EQ(read.Error, "Cannot open file '" + path + "'.");
}

TEST_F(JpegFileTest, UnreadableFileNamesTheReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  const QString path = file("locked.JPG");
  WriteJpeg(path, QSize(10, 10));
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
  const JpegReadResult read = ReadJpegFile(path);
  EXPECT_TRUE(read.Error.startsWith("Cannot open file '" + path + "' ("));
}

}  // namespace
}  // namespace fotoview

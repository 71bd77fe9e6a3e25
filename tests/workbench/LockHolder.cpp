// svx-lock-holder PATH: a second program that takes the single-instance lock
// PATH, says "locked" or "refused" on standard output, and then keeps it until
// its standard input ends (a normal end) or it is killed (a crash).
#include <QLockFile>
#include <QString>

#include <cstdio>

#include "ProgramMain.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QLockFile lock(QString::fromLocal8Bit(argv[1]));
  std::puts(svx::TakeSingleInstanceLock(lock) && lock.isLocked() ? "locked" : "refused");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}

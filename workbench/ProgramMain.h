// The program's start, its message loop and its end.
#pragma once

#include <QString>

class QLockFile;

namespace svx {

struct Engine;
class QtHost;

int ProgramMain(int argc, char* argv[]);

// ProgramMain after the application object exists: the single-instance
// guard, the splash, the long-lived windows and the message loop. The
// engine, its host (with the program's folder) and the lock file's name are
// given, so that a whole start can run in a test.
int RunProgram(Engine& E, QtHost& host, const QString& lockFileName);

// The single-instance guard: a lock file of this user in the temporary
// folder. The lock of a copy that crashed is broken at once, a live one never.
QString SingleInstanceLockName();
// False only when another live copy holds the lock; when the lock cannot be
// made for another reason the program starts normally.
bool TakeSingleInstanceLock(QLockFile& lock);

}  // namespace svx

/*
 * Passes the command line to svx::ProgramMain and returns its result as the process exit code.
 */
#include "ProgramMain.h"

int main(int argc, char* argv[]) { return svx::ProgramMain(argc, argv); }

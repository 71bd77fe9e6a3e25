/*
 * Entry point of the viewer: hands the command line to ViewerMain.
 */
#include "ViewerMain.h"

int main(int argc, char** argv) { return fotoview::ViewerMain(argc, argv); }

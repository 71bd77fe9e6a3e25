// The viewer program's main block.
#pragma once

namespace fotoview {

// Creates the application and the window and runs until the window is closed.
int ViewerMain(int argc, char** argv);

}  // namespace fotoview

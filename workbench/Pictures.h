// The program's pictures, drawn in code: the 400 x 300 picture of the splash
// window and the start screen, the 128 x 128 logo of the about box, the
// window icon, the glyphs of the tool-bar buttons and those of the start
// dialog's buttons.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace svx {

QPixmap ProgramPicture();  // 400 x 300
QPixmap LogoPicture();     // 128 x 128
QIcon ProgramIcon();

QIcon OpenGlyph();
QIcon SingleStepGlyph();
QIcon OptimizeGlyph();  // twice as wide as the others
QIcon PreviousWindowGlyph();
QIcon NextWindowGlyph();

// The start dialog's buttons.
QIcon EditGlyph();
QIcon ViewGlyph();
QIcon OkGlyph();
QIcon CancelGlyph();

}  // namespace svx

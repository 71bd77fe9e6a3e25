// Reader of the program's own DAT input format: the tokenizer and one system.
#pragma once

#include "Model.h"

namespace svx {

// True for blank, CR, LF, TAB and ",".
bool IsSeparator(char c);

// Reads the next token of InFile into InputWord; the character that ended it
// stays in CurChar; every CR read adds 1 to LineNo. At the end of the file the
// token is empty. A token longer than 32 characters is read whole and shows
// error 2 once, at its 33rd character.
void ReadWord(Engine& E);

// Removes the "." at the end of InputWord when the word's first "." is its last character.
void StripTrailingDot(Engine& E);

// Shows the message of a DAT input error code and sets ErrCode := 1.
// `value` is the line number, except for code 9 (the block's point count),
// code 12 (the number of reagents read) and code 13 (the reagent's species
// number); codes 6, 7, 8, 10, 11 and 14 do not use it.
void ReportInputError(Engine& E, integer code, integer value);

// Reads one system, from the item after its title line to its last value, and
// echoes it into EchoFile. Expects InFile open for input at the line after the
// title, LineNo counting the lines read so far and StageIncomplete = 1. Ends
// with StageIncomplete = 0, ErrCode = 0 and SystemDone = 1, or after an error
// box with ErrCode = 1 and StageIncomplete still 1.
void ReadDat(Engine& E);

}  // namespace svx

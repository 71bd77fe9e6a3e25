// Reader of the program's own DAT input format: the tokenizer and one system.
#pragma once

#include "Model.h"

namespace svx {

// True for blank, CR, LF, TAB and ",".
bool IsSeparator(char c);

// Reads the next token of InFile into InputWord; the character that ended it
// stays in CurChar; every CR read adds 1 to LineNo.
void ReadWord(Engine& E);

// Removes the "." at the end of InputWord when the word's first "." is its last character.
void StripTrailingDot(Engine& E);

// Shows the message of a DAT input error code and sets ErrCode := 1.
void ReportInputError(Engine& E, integer code, integer value);

// Reads one system, from the item after its title line to its last value.
void ReadDat(Engine& E);

}  // namespace svx

// The data-entry window's own DAT file: its reader, which takes the first
// system of a file when the window can show it (one calculation model, one
// batch-NMR block, one reagent per reactant), and its writer, which lays out
// the window's system after a successful "Test Data".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "Model.h"

namespace svx {

// Token separators of the window's reader: blank, CR, LF, TAB, "," and "/"
// (which starts a comment up to the end of its line).
bool Gap(char c);

// Removes the "." at the end of `token` when the token's first "." is its last character.
void PlanStripTrailingDot(std::string& token);

// Reads the first system of a DAT file's text into the tables of `S`, a
// scratch engine whose tables nobody else uses, with S's tokenizer state
// (CurChar, InputWord, LineNo counted from the start of the file, ErrCode).
// False when the window cannot take the system; every refusal has shown its
// box. On success `lost` names what of the file the window cannot keep.
bool LoadData(Engine& S, const QByteArray& text, QStringList& lost);

// The warning that lists what a load could not keep.
QString LostWarning(const QStringList& lost);

// The window's system (the tables as "Test Data" left them) in the window's
// DAT layout, CR LF lines, titled `title`; `reactants` names the reactant
// columns for the boxes. Nothing when a value cannot be written as it is (a
// non-zero concentration or a step that the layout would write as 0, a
// number longer than a token of the format): a box has named it.
std::optional<QByteArray> SaveData(const Engine& E, const QString& title, const QStringList& reactants);

// The backup of a saved file: its name with the extension ".BAK", in its folder.
QString BackupFileName(const QString& target);

// Writes `bytes` as the file `target`, whole or not at all: into a temporary
// file of the target's folder first; with `backup` an existing target then
// becomes its backup (replacing an older one); then the temporary file
// becomes the target. A read-only target or folder (the owner's write bit, as
// the engine's files take it) or any failure raises EInOutError with the
// system's error code, and a failed backup "Unable to create backup file.";
// target and backup then stay as they were.
void WriteFileWhole(const QString& target, const QByteArray& bytes, bool backup);

}  // namespace svx

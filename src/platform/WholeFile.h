#pragma once
// Files written whole or not at all: the content goes to "<name>.tmp" beside
// the file meant, and takes the file's name by one rename once it is
// complete and on disk. A write cut short (a full disk, a crash) leaves at
// most the .tmp file, never half a file under the name asked for.

#include <QString>

// The name a file is written under until it is whole.
QString PartialFileName(const QString& target);

// A rename is on disk once the folder that holds the name is.
void SyncFolder(const QString& folder);

// Puts the complete file `partial` in the place of `target`: its data to disk
// first, then the rename, which replaces a file of that name when `replace`
// (at once: a reader sees the old file or the new one) and otherwise never
// does. False when it failed; `partial` is then removed and `target` as it was.
bool CommitPartialFile(const QString& partial, const QString& target, bool replace);

// Creates an empty file at path (none may be there yet) with the permission
// bits of model, so that a copy of a private file is as private from its
// first byte on. False when it could not.
bool CreateEmptyFileLike(const QString& path, const QString& model);

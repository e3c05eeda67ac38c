#pragma once

// The data files beside the executable are opened so that nothing found under their names can stall the
// engine: a FIFO would block the open or the read, a device would never end. Only a regular file, or a
// link to one, is used; anything else counts as a file that cannot be opened.

#include <cstdio>

// The mode of a data file the engine creates, before the process's umask.
constexpr unsigned DATA_FILE_MODE = 0644;

// Opens a regular file for reading; nullptr when there is none under the name.
std::FILE* openDataFileToRead(const char* path);
// Opens a regular file for appending, creating it if nothing has that name (a dangling link is not
// followed); nullptr when that cannot be done.
std::FILE* openDataFileToAppend(const char* path);
// Creates path as a new, empty regular file for writing: a stale file or link of that name is removed
// first, and the file is never opened through a link. nullptr when that cannot be done.
std::FILE* createDataFile(const char* path);
// Flushes the directory that holds path to the disk, so that a rename in it lasts; 1 on success.
int syncDirectoryOf(const char* path);

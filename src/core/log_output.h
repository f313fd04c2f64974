#pragma once
// Where the program-wide log writes besides its memory ring. Standard output
// takes every line the log level lets through, or, once quiet, warnings and
// errors only; the log file, once set, takes every line the level lets through.
// Set by the program's start on the main thread before the log is busy.
#include <string>

// Quiet: the terminal shows warnings and errors only. Not quiet (the default,
// and the studio's --verbose): every line.
void talvenSetLogQuiet(bool quiet);
// Appends every line from now on to the file at path (its folder is made);
// false when it cannot be opened, and no file is written then.
bool talvenSetLogFile(const std::string& path);

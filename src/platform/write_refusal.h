#pragma once
// Why a file cannot be written at a path, in the system's own words: for a job
// whose writer said only that it failed, so that its window can say why. Any
// thread; it leaves nothing behind.
#include <string>

// The system's reason when the file at `path` could not be written: the file
// itself when it exists and refuses to be opened for writing; else its folder,
// when no new file can be made there or the folder's file system has no room
// left. Empty when a file could be written there.
std::string writeRefusal(const std::string& path);

#pragma once
// Moves a file to a new name in the same file system only when nothing holds
// that name yet: an existing file, folder or link there is never replaced,
// even when it appears between a caller's check and the move. Any thread.
#include <string>

// True when the file now has the new name. False otherwise, with errno EEXIST
// when the name was taken; the file then keeps its old name.
bool renameNoReplace(const std::string& from, const std::string& to) noexcept;

#pragma once
// Strict UTF-8 checking for text read from outside files, and the escaped
// form of bytes that are no UTF-8 (Linux file names are bytes) for text that
// must be UTF-8: reports, JSON, CSV and what a view shows. Plain code; any thread.
#include <string>
#include <string_view>

// True when the bytes are UTF-8: no overlong forms, no surrogates, nothing
// past U+10FFFF, no sequence cut short.
bool isValidUTF8(std::string_view bytes);

// The bytes with every byte that begins no UTF-8 sequence written as "\xHH"
// (two upper-case hex digits), as `ls -b` shows such names; UTF-8 stays as it is.
std::string escapedUTF8(std::string_view bytes);

#pragma once
// Strict UTF-8 checking for text read from outside files. Plain code; any thread.
#include <string_view>

// True when the bytes are UTF-8: no overlong forms, no surrogates, nothing
// past U+10FFFF, no sequence cut short.
bool isValidUTF8(std::string_view bytes);

#pragma once
// The order in which stem and tool windows list picked files: by file name
// alone (the last path component, UTF-8), compared code point by code point
// after canonical composition (NFC): no locale, no case folding, no numeric
// order, so "10 Pad" comes before "2 Lead" and "Kick" before "bass". Stable:
// equal names keep their order. Any thread.
#include <string>
#include <vector>

void sortURLsByFileName(std::vector<std::string>& paths);

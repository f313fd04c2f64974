#pragma once
// Resolves a localisation key ("convert_read_failed", …) to the text of the
// user's language. The application shell installs the language lookup once at
// start-up; until then, and for routines running without a shell (tests,
// command-line tools), a key stands for itself. Any thread.
#include <string>
#include <string_view>

using TALVENTextLookup = std::string (*)(std::string_view key);

// Installs the lookup (nullptr restores the key-as-text default). Call at
// start-up, before background jobs run.
void setTalvenTextLookup(TALVENTextLookup lookup);

std::string talvenLocalizedText(std::string_view key);

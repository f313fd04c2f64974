#pragma once
// The interface languages the user can choose: the stored code and the name
// shown (in its own language, verbatim). Only these codes ever name a bundle.
#include <QString>
#include <array>

struct TALVENLanguage {
  const char* code;
  const char* name;  // UTF-8
};

// "system" first, then the languages by code.
extern const std::array<TALVENLanguage, 25> talvenLanguages;

// Whether code is one of the list's codes (exact case).
bool isOfferedLanguage(const QString& code);

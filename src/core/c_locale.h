#pragma once
// The C locale, for reading and writing numbers the same way whatever the
// desktop's language is (Qt sets the process locale from it at start-up).
#include <clocale>
#include <locale.h>

inline locale_t talvenCLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

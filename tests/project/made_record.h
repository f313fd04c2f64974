#pragma once
// A record at its defaults with a few fields changed, for records whose
// designated initialisers would have to name every member without a default.
// Header only.

template <typename T, typename Change>
T made(Change change) {
  T value{};
  change(value);
  return value;
}

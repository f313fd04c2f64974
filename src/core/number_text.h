#pragma once
// Numbers as files and log lines show them: the shortest decimal text that reads
// back as the same value, whatever the process locale. Any thread.
#include <string>

// "6.0", "0.9952623", "1e-05", "1e+05": a whole value written without an
// exponent keeps one decimal zero; "nan", "inf" and "-inf" for values that are
// not finite. The float form is the shortest text of the float itself, not of
// its double.
std::string talvenShortestText(double value);
std::string talvenShortestText(float value);

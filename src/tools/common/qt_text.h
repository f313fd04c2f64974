#pragma once
// The tools keep their texts as UTF-8 std::string; their widgets take QString.
#include <QString>

#include <string>

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

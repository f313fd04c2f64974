#pragma once
// The shown texts of the pattern catalogue in the chosen language: a pattern's
// name is the text of "pattern." followed by its id, a group's label the text
// of "pattern.group." followed by its id in lower case. The keys are made from
// the catalogue, so the bundle test walks the catalogue to check them.
#include <QString>

#include <string_view>

QString patternNameKey(std::string_view id);
QString patternGroupKey(std::string_view group);
QString patternName(std::string_view id);
QString patternGroupLabel(std::string_view group);

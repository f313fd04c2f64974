#pragma once
// The version of the running program: a short version ("1.4") and a build
// number ("27"), fixed when it is built. Two texts are made of them: the one
// people read ("1.4 (27)") and the dotted one the update check compares and
// sends ("1.4.27"). Any thread.
#include <QString>

struct TALVENAppVersion {
  QString shortVersion;  // empty: "1.0"
  QString build;         // empty: "1"
};

// This build's version.
TALVENAppVersion builtAppVersion();

// "short (build)", as the about panel and the update alerts show it.
QString appVersionText(const TALVENAppVersion& version = builtAppVersion());
// "short.build", as the update check compares and sends it.
QString appVersionDotted(const TALVENAppVersion& version = builtAppVersion());

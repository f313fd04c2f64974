#pragma once
// Shows a file or folder in the desktop's file manager. Filled by the
// composition root; empty, a call does nothing. Main thread only.
#include "core/slots.h"

#include <QString>

inline TALVENSlot<void(const QString& path)> revealInFinder;

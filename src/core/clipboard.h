#pragma once
// Puts a text on the desktop's clipboard in place of what it held. Filled by
// the composition root; empty, a call does nothing. Main thread only.
#include "core/slots.h"

#include <QString>

inline TALVENSlot<void(const QString& text)> copyTextHook;

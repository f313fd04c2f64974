#pragma once
// Opens a web or mail address in the desktop's browser or mail program.
// Filled by the composition root; empty, a call does nothing. Main thread only.
#include "core/slots.h"

#include <QUrl>

inline TALVENSlot<void(const QUrl& url)> openURLHook;

#pragma once
// Opening the application's windows and the desktop's folders from any folder
// of the program: filled by the composition root; empty, a call does nothing.
// Main thread only.
#include "core/slots.h"

#include <QString>

// Opens the application's window with the id (the window registry's open).
inline TALVENSlot<void(const QString& id)> openWindowHook;
// Opens a folder (an absolute path) in the desktop's file manager.
inline TALVENSlot<void(const QString& path)> openFolderHook;

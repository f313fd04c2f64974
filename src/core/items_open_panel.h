#pragma once
// The desktop's file panels choose either files or folders; this panel of the
// program's own chooses both at once. It lists one folder at a time (hidden
// items left out, as in the desktop's panels): a double click or Return on a
// folder enters it, the button beside the path goes one folder up, and Open
// takes every selected file and folder. Main thread only.
#include "core/dialogs.h"

#include <QStringList>

class QWidget;

// The chosen paths in the order they were selected; empty when cancelled.
QStringList runItemsOpenPanel(const TALVENFilePanel& panel, QWidget* parent);

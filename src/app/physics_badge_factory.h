#pragma once
// The physics badge of a 3D view over a project: the space monitor's folder
// makes it, the composition root fills this slot, and the main window's 3D
// panel calls it. Empty: the panel shows no badge. Main thread.
#include "core/slots.h"

class EditProject;
class QWidget;

inline TALVENSlot<QWidget*(EditProject& edit, QWidget* parent)> makePhysicsBadge;

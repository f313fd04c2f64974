#pragma once
// The dark appearance a window asks for whatever the desktop's scheme: the
// Fusion style (which follows the palette everywhere) with a dark palette, on
// that window and its content only. Other windows keep the system's look.
#include <QPalette>

class QWidget;

QPalette darkPalette();
// Applies it to the window and every widget in it now; call again after the
// content is rebuilt.
void applyDarkAppearance(QWidget* window);

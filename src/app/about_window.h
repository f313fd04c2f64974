#pragma once
// The one about window of the process: made on the first request, hidden (not
// closed) by its close button, and shown again, where it was, by the next.
// Main thread only.
class QWidget;

// Shows the about window and brings it to the front; gives the window.
QWidget* openAboutWindow();

#pragma once
// The level section's rules: the meter colour of a live level and the focus a
// slider value stores. Pure functions; any thread.

// "warn" above 0.9, "accent2" above 0.6, else "ok".
const char* levelColorRole(float level);
// 0 (follow the project) when the value lies within 0.01 of the project's focus, else the value.
float trackFocusFromSlider(float value, float projectFocus);

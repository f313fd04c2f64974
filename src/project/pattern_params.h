#pragma once
// The parameter record of a motion pattern: thirteen 32-bit floats that every
// track carries. Lengths are in room units (y up), angles in degrees. Plain
// value, copied freely, usable from any thread.

struct PatternParams {
  float radius = 0.7f;   // size of the figure; also the motion driver's clamp bound
  float height = 0.0f;   // constant y of the flat figures
  float dir = 1.0f;      // laps per pattern cycle; negative runs backwards; 0 ping-pongs at speed 1
  float a = 3.0f;        // first shape parameter (frequency ratio, cusp or petal count)
  float b = 2.0f;        // second shape parameter
  float offX = 0.0f;     // added to x after the transform
  float offZ = 0.0f;     // added to z after the transform
  float tiltX = 0.0f;    // rotation about x, degrees
  float tiltY = 0.0f;    // rotation about y, degrees
  float tiltZ = 0.0f;    // rotation about z, degrees
  float stretchX = 1.0f; // scale of x before the rotations
  float stretchY = 1.0f;
  float stretchZ = 1.0f;

  friend bool operator==(const PatternParams&, const PatternParams&) = default;
};

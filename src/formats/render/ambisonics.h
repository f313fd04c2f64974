#pragma once
// Real spherical-harmonic gains of a direction in Ambisonics' ACN channel order
// with SN3D normalisation, orders 1 to 3: what the Ambisonics render encodes
// with and the decode samples speakers with. Plain functions; any thread.
#include <string_view>
#include <vector>

// The order held in 1 … 3.
int ambisonicsOrder(int order);
// (order + 1)² channels of the held order: 4, 9 or 16.
int ambisonicsChannelCount(int order);
// "FOA", "HOA2" or "HOA3" for the held order, as log lines name it.
std::string_view ambisonicsOrderName(int order);

// The gains of the direction of (x right, y up, z front) in ACN order; only the
// direction counts, and within 0.0001 of the origin it is straight ahead.
std::vector<float> ambisonicsCoefficients(int order, float x, float y, float z);

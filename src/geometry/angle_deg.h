#pragma once

namespace navrik {

// Angle between the vectors a and b in degrees, 0.0..180.0. A zero-length vector
// gives 180.0, so a vertex that coincides with a neighbour counts as straight.
double angle_deg(double ax, double ay, double bx, double by);

}  // namespace navrik

#pragma once

namespace navrik {

// Call after Qt has painted on the thread that goes on to transform coordinates.
// Qt's raster painting leaves the upper halves of the AVX registers dirty, and the
// SSE code of PROJ and libm that follows then runs about twice as slow (the
// AVX-SSE transition penalty); a load that repaints its progress paid that for
// every point. Clearing them costs nothing.
void clear_upper_vector_state();

}  // namespace navrik

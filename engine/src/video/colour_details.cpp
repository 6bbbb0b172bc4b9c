// Colour details of a scaler.
#include "video/colour_details.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace vel {

bool applyColourDetails(SwsContext* scaler, const FrameColour& source, bool toRgb)
{
    // sws_getCoefficients falls back to BT.601 for an unspecified or unknown
    // matrix, which is also what players assume for such streams.
    const int* table = sws_getCoefficients(source.matrix);
    const int sourceRange = source.fullRange ? 1 : 0;
    const int destinationRange = toRgb ? 1 : sourceRange;
    return sws_setColorspaceDetails(scaler, table, sourceRange, table, destinationRange, 0, 1 << 16,
                                    1 << 16) >= 0;
}

}  // namespace vel

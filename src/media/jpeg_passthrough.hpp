#pragma once

#include <string_view>

#include "platform/cairo_handles.hpp"

namespace quirelle {

// A surface that carries a JPEG file into a PDF as it is (DCTDecode): an empty recording surface
// with the picture's pixel size as its extents, the file attached as its JPEG data and `uniqueId`
// as its unique id, so that cairo writes the file's own bytes once however often it is drawn.
// It holds no pixels (drawn anywhere else it draws nothing): it must be drawn only where cairo's
// PDF output takes the JPEG data; cairo_recording_surface_get_extents gives its size.
//
// Null for a file whose colours a PDF would show wrongly from the bare stream (4 components:
// CMYK and YCCK files keep their inks inverted, which cairo does not mark), for a picture larger
// than kMaxPicturePixels, and for data whose header cannot be read: the caller decodes those.
CairoSurface JpegPassthroughSurface(std::string_view jpeg, std::string_view uniqueId);

}  // namespace quirelle

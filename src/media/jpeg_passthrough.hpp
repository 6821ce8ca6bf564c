#pragma once

#include <string_view>

#include "platform/cairo_handles.hpp"

namespace quirelle {

// A surface that carries a JPEG file into a PDF as it is (DCTDecode): of the picture's pixel
// size, with the file attached as its JPEG data and `uniqueId` as its unique id, so that cairo
// writes the file's own bytes once however often it is drawn. Its pixels are never decoded (they
// stay black): it must be drawn only where cairo's PDF output takes the JPEG data.
//
// Null for a file whose colours a PDF would show wrongly from the bare stream (4 components:
// CMYK and YCCK files keep their inks inverted, which cairo does not mark), for a picture larger
// than kMaxPicturePixels, and for data whose header cannot be read: the caller decodes those.
CairoSurface JpegPassthroughSurface(std::string_view jpeg, std::string_view uniqueId);

}  // namespace quirelle

#pragma once

#include <optional>
#include <string_view>

#include "media/picture_size.hpp"

namespace quirelle {

// What a JPEG's first start-of-frame segment says: its size, and how many colour components it
// has (0 when the segment is cut short before that count).
struct JpegFrame {
    PictureSize size;
    int components = 0;
};

// Walks the marker segments after the start of image to the first frame; nothing for data that
// is no JPEG, or whose image data or end comes before any frame.
std::optional<JpegFrame> ReadJpegFrame(std::string_view data);

}  // namespace quirelle

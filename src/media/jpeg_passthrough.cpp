#include "media/jpeg_passthrough.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "media/jpeg_frame.hpp"
#include "media/picture_size.hpp"

namespace quirelle {

namespace {

// A recording surface of the picture's size: cairo's PDF output asks it for nothing but its
// extents and the JPEG data, so it costs no pixels at all. An image surface would cost
// width x height x 4 bytes, which cairo keeps (or copies) with every snapshot of it until the
// page is written.
CairoSurface UnbackedSurface(PictureSize size) {
    const cairo_rectangle_t extents{0, 0, static_cast<double>(size.width),
                                    static_cast<double>(size.height)};
    CairoSurface surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return surface;
}

// Gives cairo its own copy of `bytes` to keep with the surface for as long as it lives.
bool AttachMimeData(cairo_surface_t* surface, const char* mimeType, std::string_view bytes) {
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    if (cairo_surface_set_mime_data(surface, mimeType, copy, bytes.size(), &std::free, copy) !=
        CAIRO_STATUS_SUCCESS) {
        std::free(copy);
        return false;
    }
    return true;
}

// A file cut short would go into the PDF broken: a whole one ends with its end-of-image marker,
// give or take some padding.
bool EndsWhole(std::string_view data) {
    const std::size_t tail = std::min<std::size_t>(data.size(), 64);
    return data.substr(data.size() - tail).find("\xFF\xD9") != std::string_view::npos;
}

}  // namespace

CairoSurface JpegPassthroughSurface(std::string_view jpeg, std::string_view uniqueId) {
    const std::optional<JpegFrame> frame = EndsWhole(jpeg) ? ReadJpegFrame(jpeg) : std::nullopt;
    if (!frame || (frame->components != 1 && frame->components != 3) || frame->size.width <= 0 ||
        frame->size.height <= 0 || frame->size.Pixels() > kMaxPicturePixels) {
        return nullptr;
    }
    CairoSurface surface = UnbackedSurface(frame->size);
    if (!surface || !AttachMimeData(surface.get(), CAIRO_MIME_TYPE_JPEG, jpeg) ||
        !AttachMimeData(surface.get(), CAIRO_MIME_TYPE_UNIQUE_ID, uniqueId)) {
        return nullptr;
    }
    return surface;
}

}  // namespace quirelle

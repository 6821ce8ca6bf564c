#include "media/jpeg_passthrough.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "media/picture_size.hpp"

namespace quirelle {

namespace {

unsigned Byte(std::string_view data, std::size_t at) {
    return static_cast<unsigned char>(data[at]);
}

unsigned BigEndian16(std::string_view data, std::size_t at) {
    return Byte(data, at) << 8 | Byte(data, at + 1);
}

struct JpegFrame {
    PictureSize size;
    int components = 0;
};

// The first start-of-frame segment: size and number of colour components.
std::optional<JpegFrame> ReadFrame(std::string_view data) {
    if (data.size() < 4 || Byte(data, 0) != 0xFF || Byte(data, 1) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 4 <= data.size()) {
        if (Byte(data, at) != 0xFF) {
            return std::nullopt;
        }
        const unsigned marker = Byte(data, at + 1);
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        const std::size_t length = BigEndian16(data, at + 2);
        // Huffman tables, arithmetic conditioning and JPEG-LS parameters share the range.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 8 || at + 10 > data.size()) {
                return std::nullopt;
            }
            return JpegFrame{{static_cast<int>(BigEndian16(data, at + 7)),
                              static_cast<int>(BigEndian16(data, at + 5))},
                             static_cast<int>(Byte(data, at + 9))};
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) {
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// cairo allocates the pixels and never writes them. They must be its own: when the surface is
// destroyed while a PDF page still holds a snapshot of it, cairo takes over pixels it owns, and
// copies any others whole.
CairoSurface UnbackedSurface(PictureSize size) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height));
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
    const std::optional<JpegFrame> frame = EndsWhole(jpeg) ? ReadFrame(jpeg) : std::nullopt;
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

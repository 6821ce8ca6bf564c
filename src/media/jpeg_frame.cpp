/*
 * Finds a JPEG's first start-of-frame segment by stepping from marker to marker after the
 * start-of-image bytes, skipping fill bytes and each other segment by its big-endian length. Byte
 * and BigEndian16 do not check bounds, so every read is range-checked before it is made.
 */
#include "media/jpeg_frame.hpp"

#include <cstddef>

namespace quirelle {

namespace {

unsigned Byte(std::string_view data, std::size_t at) {
    return static_cast<unsigned char>(data[at]);
}

unsigned BigEndian16(std::string_view data, std::size_t at) {
    return Byte(data, at) << 8 | Byte(data, at + 1);
}

}  // namespace

std::optional<JpegFrame> ReadJpegFrame(std::string_view data) {
    if (data.size() < 4 || Byte(data, 0) != 0xFF || Byte(data, 1) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    // Each step needs four bytes: the marker and its two length bytes.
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
            // Height sits at at + 5 and width at at + 7, after the length and one precision byte.
            if (at + 9 > data.size()) {
                return std::nullopt;
            }
            JpegFrame frame{{static_cast<int>(BigEndian16(data, at + 7)),
                             static_cast<int>(BigEndian16(data, at + 5))}};
            if (length >= 8 && at + 10 <= data.size()) {
                frame.components = static_cast<int>(Byte(data, at + 9));
            }
            return frame;
        }
        // A length below 2 cannot even cover its own length bytes.
        if (marker == 0xD9 || marker == 0xDA || length < 2) {
            return std::nullopt;  // the image data began, or the file ended, without a frame
        }
        // The length counts its own two bytes but not the marker: at 2 with length 16, the next
        // marker is at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace quirelle

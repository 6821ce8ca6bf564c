/*
 * Writes a laid-out page out as text for tools and tests. WritePageLayoutDump emits one JSON
 * object per text line: first each line box with its words and their styles, then each block box,
 * adding border sides and corner radii when the block has a border. AppendNumber shortens every
 * number it writes. PictureDump instead builds a plain text report, framed by dashed marker lines,
 * of inline SVG markup and of raster pictures' attributes and row heights.
 */
#include "layout/page_layout_dump.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "layout/box_border.hpp"
#include "platform/json_writer.hpp"
#include "platform/paths.hpp"

namespace quirelle {

namespace {

// A coordinate as JSON: three decimals at most, and never a number JSON cannot hold.
void AppendNumber(std::string& out, double value) {
    // NaN and infinity become 0, as JSON has no spelling for them.
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string_view number(text);
    // Trailing zeros go first and then a bare dot, and the dot stops the stripping. So 12.500
    // gives 12.5, 40.000 gives 40, and -0.0004 prints as -0.000, is stripped to -0 and is written
    // as 0.
    while (number.ends_with('0')) {
        number.remove_suffix(1);
    }
    if (number.ends_with('.')) {
        number.remove_suffix(1);
    }
    out += number == "-0" ? std::string_view("0") : number;
}

// Writes ,"name":value with a leading comma, so each object needs a first member already in place;
// here that member is "kind".
void AppendField(std::string& out, std::string_view name, double value) {
    out += ",\"";
    out += name;
    out += "\":";
    AppendNumber(out, value);
}

std::string HexColor(const RgbaColor& color) {
    char text[8];
    // Only red, green and blue are written as #rrggbb; alpha is dropped.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red, color.green, color.blue);
    return text;
}

}  // namespace

void WritePageLayoutDump(std::ostream& out, const PageLayout& page, const DocumentTree& tree,
                         int document) {
    std::string line;
    // One buffer is reused for every record, and each record reaches the stream in a single
    // insertion.
    for (const LineBox& box : page.lines) {
        line = "{\"kind\":\"line\",\"document\":" + std::to_string(document);
        AppendField(line, "x", box.x);
        AppendField(line, "y", box.top);
        AppendField(line, "width", box.width);
        AppendField(line, "height", box.height);
        AppendField(line, "baseline", box.baseline);
        line += ",\"words\":[";
        // A line's words are the contiguous run starting at firstWord in page.words. Each word
        // takes the line's top and height as its y and height, since a word carries only x and
        // width.
        for (std::uint32_t i = 0; i < box.wordCount; ++i) {
            const PlacedWord& word = page.words[box.firstWord + i];
            const WordStyle& style = page.wordStyles[word.style];
            line += i == 0 ? "{\"text\":" : ",{\"text\":";
            AppendJsonString(line, page.WordText(word));
            AppendField(line, "x", word.x);
            AppendField(line, "y", box.top);
            AppendField(line, "width", word.width);
            AppendField(line, "height", box.height);
            line += ",\"family\":";
            AppendJsonString(line, style.family);
            AppendField(line, "size", style.size);
            AppendField(line, "weight", style.weight);
            line += style.italic ? ",\"style\":\"italic\"" : ",\"style\":\"normal\"";
            line += ",\"color\":\"" + HexColor(style.color) + "\"}";
        }
        line += "]}\n";
        out << line;
    }
    for (const BlockBox& block : page.blocks) {
        line = "{\"kind\":\"block\",\"document\":" + std::to_string(document) + ",\"element\":";
        // A block with no element is written with an empty element name.
        AppendJsonString(line, block.element == kNoNode ? "" : tree.LocalName(block.element));
        AppendField(line, "x", block.x);
        AppendField(line, "y", block.y);
        AppendField(line, "width", block.width);
        AppendField(line, "height", block.height);
        // kNoBorder, or any index past the borders list, writes no border or radius members.
        if (block.border < page.borders.size()) {
            // Sides top, right, bottom, left; corners from the top left, clockwise.
            const PlacedBorder& border = page.borders[block.border];
            line += ",\"border\":[";
            for (std::size_t side = 0; side < 4; ++side) {
                line += side == 0 ? "{\"style\":\"" : ",{\"style\":\"";
                line += BorderStyleName(border.styles[side]);
                line += "\"";
                AppendField(line, "width", border.widths[side]);
                line += ",\"color\":\"" + HexColor(border.colors[side]) + "\"}";
            }
            line += "],\"radius\":[";
            for (std::size_t corner = 0; corner < 4; ++corner) {
                if (corner > 0) {
                    line += ',';
                }
                AppendNumber(line, border.radii[corner]);
            }
            line += ']';
        }
        line += "}\n";
        out << line;
    }
    out.flush();
}

std::string PictureDump(const PageLayout& page, const DocumentTree& tree) {
    std::string dump;
    const auto line = [&dump](std::string_view text) {
        dump += "------ ";
        dump += text;
        dump += " -------\n";
    };
    for (const PlacedPicture& picture : page.pictures) {
        // Inline SVG needs no element: its markup is written after an XML declaration, between two
        // SVG marker lines.
        if (picture.kind == PlacedPicture::Kind::Svg) {
            line("SVG");
            dump += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
            dump += picture.svgText;
            dump += "\n";
            line("SVG");
            continue;
        }
        // Only raster pictures whose element lies inside the tree go further, so audio and other
        // kinds are skipped.
        if (picture.kind != PlacedPicture::Kind::Raster || picture.element >= tree.size()) {
            continue;
        }
        line("Pic");
        if (const auto src = tree.Attribute(picture.element, "src")) {
            // The src value is written as the document gave it, then its file part.
            line("Path = " + std::string(*src) + " = " + std::string(FilePart(*src)));
        }
        for (const char* attribute : {"width", "height"}) {
            if (const auto value = tree.Attribute(picture.element, attribute)) {
                line(std::string(attribute) + " = " + std::string(*value));
            }
        }
        line("PIC");
        // The row a picture takes is the line box it stands on, or the picture itself where
        // it is a block of its own.
        double row = picture.height;
        // The first line box whose rows contain the picture's top gives the row. For example, a
        // picture at y 105 on a line at top 100 with height 24 gets 24.
        for (const LineBox& box : page.lines) {
            if (picture.y >= box.top && picture.y < box.top + box.height) {
                row = box.height;
                break;
            }
        }
        char text[64];
        // %g drops needless zeros, so 24.0 prints as 24 and 1.5 as 1.5.
        std::snprintf(text, sizeof text, "Row_height = %g", row);
        line(text);
    }
    return dump;
}

}  // namespace quirelle

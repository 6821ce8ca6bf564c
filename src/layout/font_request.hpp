#pragma once

#include <string>

namespace quirelle {

// What an installed face is chosen by besides its family. fontconfig and cairo's toy faces know
// upright or italic, normal or bold; CSS's finer weights are matched among the book's own faces.
enum class FontSlant { Upright, Italic };
enum class FontWeight { Normal, Bold };

// The face a style asks for: its family, slant and weight.
struct FontRequest {
    std::string family;
    FontSlant slant = FontSlant::Upright;
    FontWeight weight = FontWeight::Normal;
};

}  // namespace quirelle

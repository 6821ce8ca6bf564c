#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/frontend.hpp"

namespace quirelle {

// Asks the user for a file: its path, or nothing when the user cancelled, chose an empty name
// or no requester could be shown.
std::optional<std::string> RequestFile(Frontend& frontend, std::string_view title,
                                       FileDialogMode mode, std::string_view pattern,
                                       std::string_view drawer);

}  // namespace quirelle

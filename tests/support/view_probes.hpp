#pragma once

#include <string>

#include "view/document_view_data.hpp"

namespace quirelle::testing {

// The first word of the first line wholly in view: what a reader sees at the top of the page,
// and so what a kept or restored place must show. Says why when there is none.
std::string TopWordInView(const DocumentViewData& data);

}  // namespace quirelle::testing

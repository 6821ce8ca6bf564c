#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quirelle {

// The bytes of the picture a reference in a drawing names, as the book holds it; nothing when
// the reference names nothing the book holds, or leads outside it.
using SvgPictureReader = std::function<std::optional<std::string>(std::string_view reference)>;

// The drawing with the reference of each of its `image` elements (href or xlink:href, whatever
// the prefix) replaced by the picture itself, as a data: address. librsvg is given drawings
// without a base location, so that it never reads a file or an address on its own: a picture of
// the book reaches it only this way. A reference `read` has nothing for is emptied; data:
// addresses stay as they are. A text expat cannot read comes back unchanged.
std::string EmbedSvgPictures(std::string_view svg, const SvgPictureReader& read);

// The member of the book an image reference of a drawing at `base` names: relative to the
// drawing's folder, percent escapes decoded. Nothing for an absolute path, a remote or file:
// address, or a path that climbs out of the book.
std::optional<std::string> BookPicturePath(std::string_view base, std::string_view reference);

// True for the attributes EmbedSvgPictures replaces: href, in any namespace, on `image`.
bool IsSvgPictureReference(std::string_view elementName, std::string_view attributeName);

// An image reference of a drawing inside the document at `documentPath`, rewritten for the
// drawing read on its own: the member's whole path in the book, or empty when it names none.
// A data: address stays as it is.
std::string DetachedSvgReference(std::string_view documentPath, std::string_view reference);

// The media type of a picture, told by its first bytes; "application/octet-stream" for any other.
std::string_view PictureMediaType(std::string_view bytes);

}  // namespace quirelle

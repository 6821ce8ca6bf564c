#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quirelle {

// The two ways books scramble the fonts they carry so that a font copied out of the archive is
// of no use, while the reader that knows the book's identifier reads it whole.
enum class FontObfuscation {
    None,
    Idpf,   // XOR of the first 1040 bytes with the SHA-1 of the identifier
    Adobe,  // XOR of the first 1024 bytes with the 16 bytes of the identifier's UUID
};

// The scrambled members META-INF/encryption.xml lists, by their path in the archive (escapes
// decoded). Entries of any other algorithm are left out: those are locked, not scrambled, and
// the book is refused before any font is read.
std::map<std::string, FontObfuscation> ReadFontObfuscations(std::string_view encryptionXml);

// Undoes the scrambling of `bytes` in place with the key `identifier` gives. The IDPF key is
// taken with the identifier's white space removed; the Adobe key needs an identifier of the
// form "urn:uuid:<32 hex digits>" (dashes anywhere), and without one the bytes stay as they are
// and false is returned.
bool UndoFontObfuscation(std::string& bytes, FontObfuscation method, std::string_view identifier);

}  // namespace quirelle

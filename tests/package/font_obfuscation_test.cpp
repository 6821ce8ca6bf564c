// Fonts scrambled by the IDPF and Adobe algorithms: the keys the identifier gives, how many
// bytes each scrambles, and which members encryption.xml names.
#include "package/font_obfuscation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quirelle {
namespace {

// The identifier that most cases use. Its UUID digits supply the Adobe key.
constexpr std::string_view kIdentifier = "urn:uuid:9f3c2a71-5e04-4b8d-a6c9-12ef34ab56cd";

// Writes two lowercase digits for each byte, high nibble first, so byte 0x9f becomes "9f".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// Zero bytes scrambled show the key repeated over the scrambled length, and zeros after it.
TEST(FontObfuscationTest, ZerosShowTheKeyOverTheScrambledLength) {
    // Each case gives the expected key in hex and how many leading bytes get scrambled: 1040 for
    // IDPF and 1024 for Adobe.
    const struct {
        const char* name;
        FontObfuscation method;
        std::string identifier;
        std::string key;  // hex
        std::size_t length;
    } cases[] = {
        // SHA-1 of the identifier.
        {"idpf", FontObfuscation::Idpf, std::string(kIdentifier),
         "cb23d80fb92cfc23fe41500f39af0de5f44ec8c5", 1040},
        // White space anywhere in the identifier is not part of the key.
        {"idpf with blanks", FontObfuscation::Idpf,
         " urn:uuid:9f3c2a71-5e04-4b8d-a6c9-\n\t12ef34ab56cd\r\n",
         "cb23d80fb92cfc23fe41500f39af0de5f44ec8c5", 1040},
        // The UUID's own 16 bytes.
        {"adobe", FontObfuscation::Adobe, std::string(kIdentifier),
         "9f3c2a715e044b8da6c912ef34ab56cd", 1024},
        {"adobe upper case", FontObfuscation::Adobe,
         "URN:UUID:9F3C2A71-5E04-4B8D-A6C9-12EF34AB56CD", "9f3c2a715e044b8da6c912ef34ab56cd", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1100 zero bytes is longer than either span, so the untouched tail can be seen.
        // Unscrambling zeros leaves exactly the key bytes.
        std::string bytes(1100, '\0');
        ASSERT_TRUE(UndoFontObfuscation(bytes, c.method, c.identifier));
        // 40 hex digits give a 20-byte IDPF key, and 32 give a 16-byte Adobe key.
        const std::size_t keyLength = c.key.size() / 2;
        EXPECT_EQ(Hex(bytes.substr(0, keyLength)), c.key);
        // The key repeats across the whole span: 1040 is 52 copies of 20 bytes, and 1024 is 64
        // copies of 16.
        for (std::size_t i = 0; i < c.length; ++i) {
            ASSERT_EQ(bytes[i], bytes[i % keyLength]) << i;
        }
        // Past the span, the bytes must still be zero.
        EXPECT_EQ(bytes.substr(c.length), std::string(bytes.size() - c.length, '\0'));
    }
}

TEST(FontObfuscationTest, UndoingTwiceGivesTheBytesBackAndShortFontsAreWhole) {
    for (const FontObfuscation method : {FontObfuscation::Idpf, FontObfuscation::Adobe}) {
        // 37 bytes, far less than either span, so the whole font is scrambled and its length stays
        // the same.
        std::string font = std::string("\x00\x01\x00\x00", 4) + " a font shorter than the key span";
        const std::string original = font;
        ASSERT_TRUE(UndoFontObfuscation(font, method, kIdentifier));
        EXPECT_NE(font, original);
        EXPECT_EQ(font.size(), original.size());
        // Applying the same key a second time restores the original bytes.
        ASSERT_TRUE(UndoFontObfuscation(font, method, kIdentifier));
        EXPECT_EQ(font, original);
    }
}

TEST(FontObfuscationTest, AnAdobeKeyNeedsAUuid) {
    // The refused identifiers are: no urn:uuid prefix, too few digits, two digits too many, empty,
    // and non-hex characters. The bytes must be untouched after each refusal.
    for (const std::string_view identifier : {"isbn:9780000000000", "urn:uuid:9f3c2a71",
                                              "urn:uuid:9f3c2a71-5e04-4b8d-a6c9-12ef34ab56cdff", "",
                                              "urn:uuid:zz3c2a71-5e04-4b8d-a6c9-12ef34ab56cd"}) {
        std::string bytes = "unchanged";
        EXPECT_FALSE(UndoFontObfuscation(bytes, FontObfuscation::Adobe, identifier)) << identifier;
        EXPECT_EQ(bytes, "unchanged");
    }
}

TEST(FontObfuscationTest, EncryptionXmlNamesTheScrambledMembers) {
    const std::string xml = R"(<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container"
            xmlns:enc="http://www.w3.org/2001/04/xmlenc#">
  <enc:EncryptedData>
    <enc:EncryptionMethod Algorithm="http://www.idpf.org/2008/embedding"/>
    <enc:CipherData><enc:CipherReference URI="OEBPS/fonts/My%20Face.otf"/></enc:CipherData>
  </enc:EncryptedData>
  <enc:EncryptedData>
    <enc:EncryptionMethod Algorithm="http://ns.adobe.com/pdf/enc#RC"/>
    <enc:CipherData><enc:CipherReference URI="OEBPS/fonts/b.ttf"/></enc:CipherData>
  </enc:EncryptedData>
  <enc:EncryptedData>
    <enc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes128-cbc"/>
    <enc:CipherData><enc:CipherReference URI="OEBPS/locked.xhtml"/></enc:CipherData>
  </enc:EncryptedData>
</encryption>)";
    // Maps each member path to its method. URIs are percent-decoded, so "My%20Face.otf" becomes
    // "My Face.otf". The aes128-cbc entry is left out because it is not a font method.
    const auto members = ReadFontObfuscations(xml);
    const std::map<std::string, FontObfuscation> expected = {
        {"OEBPS/fonts/My Face.otf", FontObfuscation::Idpf},
        {"OEBPS/fonts/b.ttf", FontObfuscation::Adobe}};
    EXPECT_EQ(members, expected);
    // Markup that cannot be parsed yields an empty map rather than a failure.
    EXPECT_TRUE(ReadFontObfuscations("<not xml").empty());
}

}  // namespace
}  // namespace quirelle

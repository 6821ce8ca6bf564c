#include "package/font_obfuscation.hpp"

#include <glib.h>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "package/package_names.hpp"
#include "platform/xml_parser.hpp"

namespace quirelle {

namespace {

constexpr std::string_view kIdpfAlgorithm = "http://www.idpf.org/2008/embedding";
constexpr std::string_view kAdobeAlgorithm = "http://ns.adobe.com/pdf/enc#RC";
constexpr std::size_t kIdpfLength = 1040;
constexpr std::size_t kAdobeLength = 1024;

// Prefixes are simply cut off, with no namespace resolution.
std::string_view LocalName(std::string_view qualifiedName) {
    const auto colon = qualifiedName.rfind(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

class ObfuscationScan : public XmlParser {
  public:
    std::map<std::string, FontObfuscation> members;

  protected:
    void StartElement(std::string_view name, const Attributes& attributes) override {
        const std::string_view local = LocalName(name);
        if (local == "EncryptedData") {
            // Each EncryptedData starts with no method and no URIs.
            method_ = FontObfuscation::None;
            uris_.clear();
        } else if (local == "EncryptionMethod") {
            const std::string_view algorithm = attributes.Get("Algorithm");
            // The algorithm URI must match exactly; any other value leaves the element unrecorded.
            method_ = algorithm == kIdpfAlgorithm    ? FontObfuscation::Idpf
                      : algorithm == kAdobeAlgorithm ? FontObfuscation::Adobe
                                                     : FontObfuscation::None;
        } else if (local == "CipherReference") {
            uris_.emplace_back(attributes.Get("URI"));
        }
    }
    void EndElement(std::string_view name) override {
        if (LocalName(name) != "EncryptedData" || method_ == FontObfuscation::None) {
            return;
        }
        // The URI is relative to the container's root, where the archive's names start.
        for (const std::string& uri : uris_) {
            std::string_view path = uri;
            // For example, "./fonts/a.otf" and "/fonts/a.otf" both become "fonts/a.otf".
            while (path.starts_with("./") || path.starts_with('/')) {
                path.remove_prefix(path.starts_with('/') ? 1 : 2);
            }
            if (!path.empty()) {
                // When two entries name the same member, the first one is kept.
                members.emplace(PercentDecoded(path), method_);
            }
        }
        method_ = FontObfuscation::None;
        uris_.clear();
    }

  private:
    FontObfuscation method_ = FontObfuscation::None;
    std::vector<std::string> uris_;
};

// Spaces, tabs, CR and LF are removed anywhere in the identifier before hashing. The SHA-1 digest
// is 20 bytes, and the key is cut to the length the digest call reports.
std::vector<unsigned char> IdpfKey(std::string_view identifier) {
    std::string compact;
    for (const char c : identifier) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            compact += c;
        }
    }
    std::vector<unsigned char> key(20);
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA1);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(compact.data()),
                      static_cast<gssize>(compact.size()));
    gsize length = key.size();
    g_checksum_get_digest(checksum, key.data(), &length);
    g_checksum_free(checksum);
    key.resize(length);
    return key;
}

std::optional<std::vector<unsigned char>> AdobeKey(std::string_view identifier) {
    // Leading white space is skipped, and the "urn:uuid:" prefix is matched without regard to
    // case.
    while (!identifier.empty() && g_ascii_isspace(identifier.front())) {
        identifier.remove_prefix(1);
    }
    constexpr std::string_view kPrefix = "urn:uuid:";
    if (identifier.size() < kPrefix.size() ||
        g_ascii_strncasecmp(identifier.data(), kPrefix.data(), kPrefix.size()) != 0) {
        return std::nullopt;
    }
    identifier.remove_prefix(kPrefix.size());
    std::vector<unsigned char> key;
    int high = -1;
    // Hex digits pair into bytes and dashes are ignored. Exactly 32 digits are needed: 31 leaves a
    // half byte and 30 gives 15 bytes, and both are refused.
    for (const char c : identifier) {
        if (c == '-') {
            continue;
        }
        const int digit = g_ascii_xdigit_value(c);
        if (digit < 0) {
            break;  // trailing white space or junk ends the UUID
        }
        if (high < 0) {
            high = digit;
        } else {
            key.push_back(static_cast<unsigned char>(high * 16 + digit));
            high = -1;
        }
    }
    if (key.size() != 16 || high >= 0) {
        return std::nullopt;
    }
    return key;
}

}  // namespace

std::map<std::string, FontObfuscation> ReadFontObfuscations(std::string_view encryptionXml) {
    ObfuscationScan scan;
    // The parse result is not checked: whatever was recorded before a failure is returned.
    scan.Parse(encryptionXml);
    return std::move(scan.members);
}

bool UndoFontObfuscation(std::string& bytes, FontObfuscation method, std::string_view identifier) {
    std::vector<unsigned char> key;
    std::size_t length = 0;
    switch (method) {
        case FontObfuscation::None:
            return true;
        case FontObfuscation::Idpf:
            key = IdpfKey(identifier);
            length = kIdpfLength;
            break;
        case FontObfuscation::Adobe: {
            auto adobe = AdobeKey(identifier);
            if (!adobe) {
                return false;
            }
            key = std::move(*adobe);
            length = kAdobeLength;
            break;
        }
    }
    // An empty key, such as an empty digest, counts as failure and leaves the bytes unchanged.
    if (key.empty()) {
        return false;
    }
    // Only the first `length` bytes are changed, or the whole font if it is shorter. The key
    // repeats: byte i is XORed with key[i % key.size()], so with 20 key bytes, byte 25 uses key
    // byte 5.
    const std::size_t end = std::min(length, bytes.size());
    for (std::size_t i = 0; i < end; ++i) {
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ key[i % key.size()]);
    }
    return true;
}

}  // namespace quirelle

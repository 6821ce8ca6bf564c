/*
 * Checks how ViewportOf derives a fixed page size from a parsed document, either from a viewport
 * meta in an XHTML head or from an SVG root's width, height and viewBox. Each test walks a table
 * of inputs with expected results: presence is compared first, then width and height. An expected
 * nullopt means the page has no size in numbers and flows.
 */
#include "document/viewport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quirelle {
namespace {

// Wraps `head` in a page whose body also carries a 1 x 1 viewport meta. A size wrongly taken from
// the body would come out as 1 x 1, and the empty-head case, which expects nullopt, catches it.
std::optional<Viewport> ViewportOfPage(const std::string& head) {
    return ViewportOf(DocumentTree::Parse(
        R"(<html xmlns="http://www.w3.org/1999/xhtml"><head>)" + head +
        R"(</head><body><meta name="viewport" content="width=1, height=1"/></body></html>)"));
}

TEST(ViewportTest, ThePageNamesItsSizeInItsHead) {
    struct Case {
        const char* head;
        std::optional<Viewport> viewport;
    };
    // Accepted: commas or semicolons between pairs, spaces around "=", a "px" suffix, a fraction
    // and extra keys. Refused: keyword values, a missing height, zero, a negative, 1e9, a number
    // with a letter inside, content that is not pairs, no content, and a meta of another name.
    const Case cases[] = {
        {R"(<meta name="viewport" content="width=600, height=800"/>)", Viewport{600, 800}},
        {R"(<meta name="viewport" content=" height = 800px ;width=600.5 "/>)",
         Viewport{600.5, 800}},
        {R"(<meta name="viewport" content="width=600,height=800,initial-scale=1"/>)",
         Viewport{600, 800}},
        // Not a size in numbers: the page flows.
        {R"(<meta name="viewport" content="width=device-width, height=device-height"/>)",
         std::nullopt},
        {R"(<meta name="viewport" content="width=600"/>)", std::nullopt},
        {R"(<meta name="viewport" content="width=0, height=800"/>)", std::nullopt},
        {R"(<meta name="viewport" content="width=-600, height=800"/>)", std::nullopt},
        {R"(<meta name="viewport" content="width=1e9, height=800"/>)", std::nullopt},
        {R"(<meta name="viewport" content="width=60x0, height=800"/>)", std::nullopt},
        {R"(<meta name="viewport" content="garbage"/>)", std::nullopt},
        {R"(<meta name="viewport"/>)", std::nullopt},
        {R"(<meta name="author" content="width=600, height=800"/>)", std::nullopt},
        // One in the body is no page's size.
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        const std::optional<Viewport> viewport = ViewportOfPage(c.head);
        // Presence is asserted first, so c.viewport is dereferenced only when both sides hold a
        // value.
        ASSERT_EQ(viewport.has_value(), c.viewport.has_value());
        if (viewport) {
            EXPECT_EQ(viewport->width, c.viewport->width);
            EXPECT_EQ(viewport->height, c.viewport->height);
        }
    }
}

TEST(ViewportTest, ADrawingIsItsOwnSize) {
    struct Case {
        const char* attributes;
        std::optional<Viewport> viewport;
    };
    // An explicit width and height win over the viewBox. A percent width falls back to the
    // viewBox's last two numbers, which may be separated by commas or spaces. A viewBox with three
    // numbers or a zero height gives no size.
    const Case cases[] = {
        {R"(width="600" height="800")", Viewport{600, 800}},
        {R"(width="600px" height="800px" viewBox="0 0 10 10")", Viewport{600, 800}},
        // A width in percent fills the view: the viewBox gives the shape.
        {R"(width="100%" height="100%" viewBox="0 0 1200 1600")", Viewport{1200, 1600}},
        {R"(viewBox="0,0, 300 400")", Viewport{300, 400}},
        {R"(viewBox="0 0 300")", std::nullopt},
        {R"(viewBox="0 0 300 0")", std::nullopt},
        {R"(width="100%")", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::optional<Viewport> viewport = ViewportOf(DocumentTree::Parse(
            std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + c.attributes + "/>"));
        ASSERT_EQ(viewport.has_value(), c.viewport.has_value());
        if (viewport) {
            EXPECT_EQ(viewport->width, c.viewport->width);
            EXPECT_EQ(viewport->height, c.viewport->height);
        }
    }
}

}  // namespace
}  // namespace quirelle

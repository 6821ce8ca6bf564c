// The painter's side of styled borders: the dash pattern of each style, and the pixels a
// rounded, dashed or double border leaves on an image.
#include "paint/border_painter.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/cairo_handles.hpp"

namespace quirelle {
namespace {

TEST(BorderPainterTest, DashPatternsByStyleAndWidth) {
    const struct {
        CssBorderStyle style;
        double width;
        BorderDashes dashes;
    } cases[] = {
        {CssBorderStyle::Solid, 2, {}},
        {CssBorderStyle::Double, 6, {}},
        {CssBorderStyle::Groove, 2, {}},
        // Dots as wide as the line, one width apart; a hairline's dots are a pixel.
        {CssBorderStyle::Dotted, 4, {{0, 8}, true}},
        {CssBorderStyle::Dotted, 0.5, {{0, 2}, true}},
        // Dashes of three widths, never shorter than 3 px.
        {CssBorderStyle::Dashed, 2, {{6, 6}, false}},
        {CssBorderStyle::Dashed, 1, {{3, 3}, false}},
        {CssBorderStyle::Dashed, 0.5, {{3, 3}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.style) << " at " << c.width);
        EXPECT_EQ(DashesFor(c.style, c.width), c.dashes);
    }
}

class BorderPixelsTest : public ::testing::Test {
  protected:
    static constexpr int kSize = 100;

    void Paint(const PlacedBorder& border) {
        CairoContext cr(cairo_create(surface_.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        PaintBorder(cr.get(), border, border.background, border.colors);
        cairo_surface_flush(surface_.get());
    }

    // The pixel's colour as 0xRRGGBB.
    std::uint32_t At(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        std::uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        return pixel & 0xffffff;
    }

    static PlacedBorder Box(CssBorderStyle style, double width) {
        PlacedBorder border;
        border.x = 10;
        border.y = 10;
        border.width = 80;
        border.height = 80;
        border.widths = {width, width, width, width};
        border.styles = {style, style, style, style};
        border.colors.fill(RgbaColor{255, 0, 0, 255});
        return border;
    }

    CairoSurface surface_{cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize)};
};

TEST_F(BorderPixelsTest, DashedTopSideHasGapsAndNothingInside) {
    Paint(Box(CssBorderStyle::Dashed, 4));
    int red = 0;
    int white = 0;
    for (int x = 14; x < 86; ++x) {
        red += At(x, 12) == 0xff0000 ? 1 : 0;
        white += At(x, 12) == 0xffffff ? 1 : 0;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(white, 20);
    EXPECT_EQ(At(50, 50), 0xffffffu);
    EXPECT_EQ(At(5, 5), 0xffffffu);
}

TEST_F(BorderPixelsTest, DoubleBorderLeavesItsMiddleThirdClear) {
    Paint(Box(CssBorderStyle::Double, 9));
    EXPECT_EQ(At(50, 11), 0xff0000u);  // outer line
    EXPECT_EQ(At(50, 14), 0xffffffu);  // the gap
    EXPECT_EQ(At(50, 17), 0xff0000u);  // inner line
    EXPECT_EQ(At(50, 50), 0xffffffu);
}

TEST_F(BorderPixelsTest, RoundedBackgroundLeavesItsCornersClear) {
    PlacedBorder border = Box(CssBorderStyle::Solid, 4);
    border.background = {255, 255, 0, 255};
    border.radii = {20, 20, 20, 20};
    Paint(border);
    EXPECT_EQ(At(11, 11), 0xffffffu);  // cut off by the corner's curve
    EXPECT_EQ(At(50, 11), 0xff0000u);  // the top border
    EXPECT_EQ(At(50, 50), 0xffff00u);
    // The curve is bordered where it crosses the diagonal: (17.5, 17.5) is 17.7 px from the
    // corner's centre, between the inner radius of 16 and the outer of 20.
    EXPECT_EQ(At(17, 17), 0xff0000u);
    EXPECT_EQ(At(22, 22), 0xffff00u);  // inside the inner curve
}

}  // namespace
}  // namespace quirelle

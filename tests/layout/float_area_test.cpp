// The geometry of floats, without fonts: where each float goes and what room it leaves.
#include "layout/float_area.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quirelle {
namespace {

// A float to place: its side, its size and the lowest y it may take.
struct Placed {
    FloatSide side;
    double width, height, y;
};

struct PlaceCase {
    const char* name;
    std::vector<Placed> earlier;
    Placed next;
    // The containing block runs from 0 to 300, so in the "not above" case the right float of width
    // 250 sits at x 50. Worked example: the new left float may not go above y 30. At y 30 only 50
    // is free, too little for 100, so it drops to y 50 at x 0.
    double x, y;  // where `next` goes, in a containing block from 0 to 300
};

TEST(FloatArea, PlacesEachFloatWithoutOverlap) {
    const std::vector<PlaceCase> cases = {
        {"first left float at the edge", {}, {FloatSide::Left, 100, 50, 10}, 0, 10},
        {"first right float at the edge", {}, {FloatSide::Right, 100, 50, 10}, 200, 10},
        {"two left floats side by side",
         {{FloatSide::Left, 100, 50, 0}},
         {FloatSide::Left, 80, 30, 0},
         100,
         0},
        {"left and right on one row",
         {{FloatSide::Left, 100, 50, 0}},
         {FloatSide::Right, 80, 30, 0},
         220,
         0},
        {"no room beside: below the earlier float",
         {{FloatSide::Left, 200, 50, 0}},
         {FloatSide::Right, 150, 30, 0},
         150,
         50},
        {"down past every float in the way",
         {{FloatSide::Left, 150, 20, 0}, {FloatSide::Left, 100, 60, 0}},
         {FloatSide::Left, 120, 10, 0},
         0,
         60},
        {"never above an earlier float",
         {{FloatSide::Left, 50, 10, 40}},
         {FloatSide::Right, 50, 10, 0},
         250,
         40},
        {"not above an earlier float, and past one its height would reach",
         {{FloatSide::Left, 10, 10, 0}, {FloatSide::Right, 250, 20, 30}},
         {FloatSide::Left, 100, 100, 0},
         0,
         50},
        {"wider than the block: clamped to it", {}, {FloatSide::Right, 500, 20, 0}, 0, 0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FloatArea area;
        for (const Placed& p : c.earlier) {
            // The earlier floats are placed in order, and each one constrains the floats after it.
            area.Place(p.side, p.width, p.height, p.y, 0, 300);
        }
        const FloatRect rect =
            area.Place(c.next.side, c.next.width, c.next.height, c.next.y, 0, 300);
        EXPECT_DOUBLE_EQ(rect.x, c.x);
        EXPECT_DOUBLE_EQ(rect.y, c.y);
        EXPECT_LE(rect.width, 300);
        // This takes every placed float except the newest, which is rect itself. Touching edges
        // count as apart.
        for (const FloatRect& other : area.floats().first(area.floats().size() - 1)) {
            const bool apart = rect.Right() <= other.x || other.Right() <= rect.x ||
                               rect.Bottom() <= other.y || other.Bottom() <= rect.y;
            EXPECT_TRUE(apart) << "overlaps a float at " << other.x << "," << other.y;
        }
    }
}

TEST(FloatArea, FreeBandAndClearance) {
    FloatArea area;
    area.Place(FloatSide::Left, 100, 50, 0, 0, 300);
    area.Place(FloatSide::Right, 60, 100, 0, 0, 300);
    struct BandCase {
        const char* name;
        double y, height;
        FreeBand band;
    };
    // The left float covers x 0 to 100 down to y 50, and the right one covers x 240 to 300 down to
    // y 100. A band is narrowed wherever any part of its height meets a float, so the band from 40
    // to 60 still meets the left float.
    const std::vector<BandCase> bands = {
        {"between both floats", 10, 20, {100, 140, true}},
        {"a line reaching down past the left float still meets it", 40, 20, {100, 140, true}},
        {"below the left float", 60, 20, {0, 240, true}},
        {"below both", 100, 20, {0, 300, false}},
    };
    for (const BandCase& c : bands) {
        SCOPED_TRACE(c.name);
        const FreeBand band = area.FreeAt(c.y, c.height, 0, 300);
        EXPECT_DOUBLE_EQ(band.left, c.band.left);
        EXPECT_DOUBLE_EQ(band.width, c.band.width);
        EXPECT_EQ(band.narrowed, c.band.narrowed);
    }
    // A nested block's lines ask within their own edges.
    EXPECT_DOUBLE_EQ(area.FreeAt(10, 10, 120, 100).left, 120);
    EXPECT_DOUBLE_EQ(area.FreeAt(10, 10, 120, 100).width, 100);

    // ClearBelow returns the lowest bottom of the floats on the chosen sides, but never less than
    // the y given: 50 on the left, 100 on the right or both, and 150 when 150 is asked for.
    // NextBottom gives the first float bottom below y, or y itself when there is none.
    // BottomBelow(0) gives the lowest bottom of all.
    EXPECT_DOUBLE_EQ(area.ClearBelow(true, false, 0), 50);
    EXPECT_DOUBLE_EQ(area.ClearBelow(false, true, 0), 100);
    EXPECT_DOUBLE_EQ(area.ClearBelow(true, true, 0), 100);
    EXPECT_DOUBLE_EQ(area.ClearBelow(true, true, 150), 150);
    EXPECT_DOUBLE_EQ(area.NextBottom(10), 50);
    EXPECT_DOUBLE_EQ(area.NextBottom(60), 100);
    EXPECT_DOUBLE_EQ(area.NextBottom(120), 120);
    EXPECT_DOUBLE_EQ(area.BottomBelow(0), 100);
}

}  // namespace
}  // namespace quirelle

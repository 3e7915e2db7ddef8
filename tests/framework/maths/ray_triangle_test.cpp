/*
 * Fires a table of rays at one triangle and runs each twice, the second time with the last two
 * corners and the u and v outputs swapped, so both windings must give the same distance and
 * barycentric pair; a miss must leave the distance unwritten.
 */
#include <gtest/gtest.h>

#include "framework/maths/ray_triangle.h"

namespace {

TEST(RayTriangle, Cases) {
    struct Case {
        const char* what;
        D3DXVECTOR3 origin, direction;
        bool hit;
        float distance, u, v;
    };
    // The triangle (0,0,5) (4,0,5) (0,4,5), facing -z; wound the other way it is hit alike.
    const D3DXVECTOR3 p0(0, 0, 5), p1(4, 0, 5), p2(0, 4, 5);
    // Inside: the hit (1,1,5) lies a quarter along both 4-long legs from p0, hence 0.25 each; a
    // direction of length 2 reaches it at 2.5.
    const Case cases[] = {
        {"inside", {1, 1, 0}, {0, 0, 1}, true, 5, 0.25f, 0.25f},
        {"on the first corner", {0, 0, 0}, {0, 0, 1}, true, 5, 0, 0},
        {"on the long edge", {2, 2, 0}, {0, 0, 1}, true, 5, 0.5f, 0.5f},
        {"from behind", {1, 1, 9}, {0, 0, -1}, true, 4, 0.25f, 0.25f},
        {"direction not unit: distance in its lengths", {1, 1, 0}, {0, 0, 2}, true, 2.5f, 0.25f, 0.25f},
        {"slanted", {-1, 1, 0}, {0.4f, 0, 1}, true, 5, 0.25f, 0.25f},
        {"beyond the long edge", {3, 3, 0}, {0, 0, 1}, false, 0, 0, 0},
        {"left of it", {-0.01f, 1, 0}, {0, 0, 1}, false, 0, 0, 0},
        {"pointing away", {1, 1, 0}, {0, 0, -1}, false, 0, 0, 0},
        {"in its plane", {-5, 1, 5}, {1, 0, 0}, false, 0, 0, 0},
        {"zero direction", {1, 1, 0}, {0, 0, 0}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool flipped : {false, true}) {
            // Seeded with -1 so an unwritten distance shows.
            float d = -1, u = -1, v = -1;
            const bool hit = flipped ? ray_triangle_intersect(c.origin, c.direction, p0, p2, p1, &d, &v, &u)
                                     : ray_triangle_intersect(c.origin, c.direction, p0, p1, p2, &d, &u, &v);
            EXPECT_EQ(hit, c.hit) << (flipped ? "flipped" : "");
            if (!c.hit) {
                EXPECT_EQ(d, -1.0f);  // a miss writes nothing
                continue;
            }
            EXPECT_NEAR(d, c.distance, 1e-5);
            EXPECT_NEAR(u, c.u, 1e-6);
            EXPECT_NEAR(v, c.v, 1e-6);
        }
    }
    float d, u, v;
    // The ray meets p0, a hit on the whole triangle, so only the repeated corner can make this
    // miss.
    EXPECT_FALSE(ray_triangle_intersect({0, 0, 0}, {0, 0, 1}, p0, p1, p1, &d, &u, &v)) << "a degenerate triangle";
}

}  // namespace

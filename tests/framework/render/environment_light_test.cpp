#include <gtest/gtest.h>

#include <cmath>

#include "framework/formats/dds_cube_faces.h"
#include "framework/formats/dds_reader.h"
#include "framework/render/environment_light.h"

namespace {

// A cube of one level per face whose texels are painted by a function of their direction.
template <typename Paint>
TextureImages painted_cube(int size, Paint paint) {
    TextureImages cube;
    cube.width = cube.height = size;
    cube.faces = 6;
    cube.levels = 1;
    for (int face = 0; face < 6; ++face) {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(size) * size * 4);
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column) {
                const std::uint8_t grey = paint(cube_texel_direction(face, column, row, size));
                std::uint8_t* px = &image[(static_cast<std::size_t>(row) * size + column) * 4];
                px[0] = px[1] = px[2] = grey;
                px[3] = 255;
            }
        cube.images.push_back(image);
    }
    return cube;
}

TEST(EnvironmentLight, UniformStudioLightsEveryDirectionTheSame) {
    const TextureImages cube = painted_cube(16, [](const D3DXVECTOR3&) { return std::uint8_t{153}; });
    D3DXMATRIX forms[3];
    ASSERT_TRUE(environment_light_forms(cube, 0, forms));
    const float expected = 0.6f * 0.6f;  // linear light of byte 153
    for (const D3DXVECTOR3& n : {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0, 0.6f, 0.8f)})
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(evaluate_light_form(forms[channel], n), expected, 2e-3f);
}

// A bright ceiling over a dark floor: light from above, none from below, half-way at the
// horizon; left and right alike. A mixed-up axis or sign shows here.
TEST(EnvironmentLight, FollowsWhereTheLightComesFrom) {
    const TextureImages cube = painted_cube(32, [](const D3DXVECTOR3& d) {
        return static_cast<std::uint8_t>(std::lround(255.0 * std::sqrt(0.5 + 0.5 * d.y)));  // linear: (1 + y) / 2
    });
    D3DXMATRIX forms[3];
    ASSERT_TRUE(environment_light_forms(cube, 0, forms));
    EXPECT_NEAR(evaluate_light_form(forms[1], D3DXVECTOR3(0, 1, 0)), 1.0f, 0.02f);
    EXPECT_NEAR(evaluate_light_form(forms[1], D3DXVECTOR3(0, -1, 0)), 0.0f, 0.02f);
    EXPECT_NEAR(evaluate_light_form(forms[1], D3DXVECTOR3(1, 0, 0)), 0.5f, 0.02f);
    EXPECT_NEAR(evaluate_light_form(forms[1], D3DXVECTOR3(0, 0, -1)), 0.5f, 0.02f);
}

TEST(EnvironmentLight, RefusesWhatIsNotACompleteCube) {
    TextureImages cube = painted_cube(4, [](const D3DXVECTOR3&) { return std::uint8_t{10}; });
    D3DXMATRIX forms[3];
    EXPECT_FALSE(environment_light_forms(cube, 1, forms));  // no such level
    cube.images.pop_back();
    EXPECT_FALSE(environment_light_forms(cube, 0, forms));
    TextureImages flat;
    flat.width = flat.height = 4;
    flat.images.assign(1, std::vector<std::uint8_t>(64, 0));
    EXPECT_FALSE(environment_light_forms(flat, 0, forms));
}

// The studio the build writes: the forms keep its whole light and where it comes from (the
// sphere integrals of the light and of the light times the direction), which a wrong axis,
// solid angle or scale would break.
TEST(EnvironmentLight, KeepTheStudiosLightAndItsDirection) {
    TextureImages cube;
    std::string error;
    ASSERT_TRUE(read_dds_file(WOBBLETO_MEDIA_DIR "/lobbycube.dds", &cube, &error)) << error;
    D3DXMATRIX forms[3];
    ASSERT_TRUE(environment_light_forms(cube, 0, forms));
    const int size = cube.width;
    double light[3][4] = {}, form[3][4] = {};  // integral of f, f x, f y, f z
    for (int face = 0; face < 6; ++face)
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column) {
                const std::uint8_t* px = &cube.images[face * cube.levels][(row * size + column) * 4];
                const D3DXVECTOR3 d = cube_texel_direction(face, column, row, size);
                // The texel's solid angle from its centre: area over distance cubed.
                const double sc = 2.0 * (column + 0.5) / size - 1, tc = 2.0 * (row + 0.5) / size - 1;
                const double w = (4.0 / (size * size)) / std::pow(1 + sc * sc + tc * tc, 1.5);
                const double moments[4] = {1, d.x, d.y, d.z};
                for (int channel = 0; channel < 3; ++channel) {
                    const double texel = px[2 - channel] / 255.0;
                    const double f = evaluate_light_form(forms[channel], d);
                    for (int k = 0; k < 4; ++k) {
                        light[channel][k] += texel * texel * moments[k] * w;
                        form[channel][k] += f * moments[k] * w;
                    }
                }
            }
    for (int channel = 0; channel < 3; ++channel)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(form[channel][k], light[channel][k], 0.02) << channel << " " << k;
    // The studio is lit from above and from the camera's side: the forms say so too.
    EXPECT_GT(evaluate_light_form(forms[1], D3DXVECTOR3(0, 1, 0)), evaluate_light_form(forms[1], D3DXVECTOR3(0, -1, 0)));
}

}  // namespace

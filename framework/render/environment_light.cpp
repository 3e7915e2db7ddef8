#include "framework/render/environment_light.h"

#include <algorithm>
#include <cmath>

#include "framework/formats/dds_cube_faces.h"

namespace {

// The nine real harmonics of orders 0 to 2, without their constant factors.
void harmonics(const D3DXVECTOR3& d, double out[9]) {
    out[0] = 1;
    out[1] = d.y;
    out[2] = d.z;
    out[3] = d.x;
    out[4] = d.x * d.y;
    out[5] = d.y * d.z;
    out[6] = 3.0 * d.z * d.z - 1.0;
    out[7] = d.x * d.z;
    out[8] = d.x * d.x - d.y * d.y;
}

// Squared norms of those functions over the sphere (4 pi / (2 l + 1) / factor^2).
constexpr double kPi = 3.14159265358979323846;
constexpr double kNorm2[9] = {4 * kPi,          4 * kPi / 3,      4 * kPi / 3,       4 * kPi / 3, 4 * kPi / 15,
                              4 * kPi / 15,     16 * kPi / 5,     4 * kPi / 15,      16 * kPi / 15};

// The solid angle of a texel of a cube face, from the area of its square on the unit cube.
double texel_solid_angle(int column, int row, int size) {
    auto corner = [](double x, double y) { return std::atan2(x * y, std::sqrt(x * x + y * y + 1)); };
    const double x0 = 2.0 * column / size - 1, x1 = 2.0 * (column + 1) / size - 1;
    const double y0 = 2.0 * row / size - 1, y1 = 2.0 * (row + 1) / size - 1;
    return corner(x1, y1) - corner(x0, y1) - corner(x1, y0) + corner(x0, y0);
}

}  // namespace

bool environment_light_forms(const TextureImages& cube, int level, D3DXMATRIX forms[3]) {
    if (cube.faces != 6 || cube.width <= 0 || cube.width != cube.height || level < 0 || level >= cube.levels ||
        cube.images.size() != static_cast<std::size_t>(6 * cube.levels))
        return false;
    const int size = std::max(1, cube.width >> level);
    double coefficients[3][9] = {};
    for (int face = 0; face < 6; ++face) {
        const std::vector<std::uint8_t>& image = cube.images[static_cast<std::size_t>(face * cube.levels + level)];
        if (image.size() < static_cast<std::size_t>(size) * size * 4) return false;
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column) {
                double basis[9];
                harmonics(cube_texel_direction(face, column, row, size), basis);
                const double w = texel_solid_angle(column, row, size);
                const std::uint8_t* px = &image[(static_cast<std::size_t>(row) * size + column) * 4];
                for (int channel = 0; channel < 3; ++channel) {
                    const double v = px[2 - channel] / 255.0;  // B, G, R in memory
                    for (int i = 0; i < 9; ++i) coefficients[channel][i] += v * v * basis[i] * w;
                }
            }
    }
    for (int channel = 0; channel < 3; ++channel) {
        double a[9];
        for (int i = 0; i < 9; ++i) a[i] = coefficients[channel][i] / kNorm2[i];
        // a0 + a1 y + a2 z + a3 x + a4 xy + a5 yz + a6 (3z^2 - 1) + a7 xz + a8 (x^2 - y^2)
        // as (x, y, z, 1) M (x, y, z, 1).
        D3DXMATRIX& m = forms[channel];
        m = D3DXMATRIX();
        auto set = [&m](int r, int c, double v) { m.m[r][c] = m.m[c][r] = static_cast<float>(v); };
        set(0, 0, a[8]);
        set(1, 1, -a[8]);
        set(2, 2, 3 * a[6]);
        set(3, 3, a[0] - a[6]);
        set(0, 1, a[4] / 2);
        set(1, 2, a[5] / 2);
        set(0, 2, a[7] / 2);
        set(0, 3, a[3] / 2);
        set(1, 3, a[1] / 2);
        set(2, 3, a[2] / 2);
    }
    return true;
}

float evaluate_light_form(const D3DXMATRIX& m, const D3DXVECTOR3& n) {
    const float v[4] = {n.x, n.y, n.z, 1.0f};
    float sum = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) sum += v[r] * m.m[r][c] * v[c];
    return sum;
}

// Writes "lobbycube.dds": a soft photo-studio environment for the character's reflections
// and ambient light. World axes as the camera sees them: +y up, the camera on -z.
//
//   gen_environment <output.dds>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "framework/formats/dds_cube_faces.h"
#include "framework/formats/dds_reader.h"

namespace {

constexpr int kFaceSize = 64;

struct Color {
    float r, g, b;
};

Color mix(Color a, Color b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Color add(Color a, Color b, float k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k}; }

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A soft round light: full inside inner_degrees of its centre, gone beyond outer_degrees.
float softbox(const D3DXVECTOR3& d, D3DXVECTOR3 centre, float inner_degrees, float outer_degrees) {
    D3DXVec3Normalize(&centre, &centre);
    const float c = D3DXVec3Dot(&d, &centre);
    const float to_cos = D3DX_PI / 180.0f;
    return smoothstep(std::cos(outer_degrees * to_cos), std::cos(inner_degrees * to_cos), c);
}

// The studio: a pale cyclorama, a warm floor, a big key softbox high on the left, a cool
// fill on the right and a strip light behind for the rim.
Color studio(const D3DXVECTOR3& d) {
    const Color floor{0.30f, 0.27f, 0.25f}, horizon{0.66f, 0.66f, 0.68f}, ceiling{0.80f, 0.83f, 0.88f};
    Color c = d.y >= 0 ? mix(horizon, ceiling, std::pow(d.y, 0.7f)) : mix(horizon, floor, std::pow(-d.y, 0.5f));
    c = add(c, {1.00f, 0.95f, 0.88f}, 0.85f * softbox(d, D3DXVECTOR3(-0.55f, 0.60f, -0.60f), 12, 40));
    c = add(c, {0.55f, 0.66f, 0.85f}, 0.45f * softbox(d, D3DXVECTOR3(0.85f, 0.15f, -0.50f), 15, 55));
    // The strip: narrow across, long up and down.
    const float strip = smoothstep(0.35f, 0.05f, std::fabs(d.x - 0.35f)) * smoothstep(-0.2f, 0.3f, d.y) *
                        smoothstep(0.2f, 0.6f, d.z);
    c = add(c, {0.92f, 0.94f, 1.00f}, 0.6f * strip);
    return c;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Each smaller level averages 2 x 2 texels of the one above.
std::vector<std::uint8_t> half_size(const std::vector<std::uint8_t>& src, int size) {
    const int half = size / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(half * half * 4));
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += src[((2 * y + dy) * size + 2 * x + dx) * 4 + ch];
                out[(y * half + x) * 4 + ch] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_environment <output.dds>\n");
        return 2;
    }
    TextureImages cube;
    cube.width = cube.height = kFaceSize;
    cube.faces = 6;
    cube.levels = 0;
    for (int s = kFaceSize; s > 0; s /= 2) ++cube.levels;
    for (int face = 0; face < 6; ++face) {
        std::vector<std::uint8_t> level(kFaceSize * kFaceSize * 4);
        for (int row = 0; row < kFaceSize; ++row)
            for (int column = 0; column < kFaceSize; ++column) {
                const Color c = studio(cube_texel_direction(face, column, row, kFaceSize));
                std::uint8_t* px = &level[(row * kFaceSize + column) * 4];
                px[0] = to_byte(c.b);
                px[1] = to_byte(c.g);
                px[2] = to_byte(c.r);
                px[3] = 255;
            }
        int size = kFaceSize;
        cube.images.push_back(level);
        while (size > 1) {
            level = half_size(level, size);
            size /= 2;
            cube.images.push_back(level);
        }
    }
    const std::vector<std::uint8_t> bytes = write_dds(cube);
    std::ofstream out(argv[1], std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "gen_environment: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

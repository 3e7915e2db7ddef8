// gen_icons MEDIA_DIR: the tray and dialog pictures under MEDIA_DIR/icons, drawn from the
// character file with the preview rasteriser, transparent around the character:
//   107 the face (program icon), 130-133 the face wobbling (tray animation), 137 the face
//   with an information badge (balloon), 104 the face with a remove badge (uninstaller),
//   each as <id>-<size>.png at 16 22 24 32 48 64 pixels; bitmap-133.png for the About box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/gen_character/png_file.h"
#include "tools/gen_character/skin_tiles.h"
#include "tools/gen_character/x_file_writer.h"
#include "tools/gen_character/x_file_character.h"
#include "tools/gen_icons/rgba_image.h"
#include "tools/preview/file_poser.h"
#include "tools/preview/software_rasteriser.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};
constexpr std::uint32_t kInfoBlue = 0x2f6fd0, kRemoveRed = 0xc83232, kBadgeWhite = 0xffffff;
constexpr int kAboutWidth = 180, kAboutHeight = 132;

struct Head {
    D3DXVECTOR3 centre;
    float size = 1;  // side of the square the face fills, world units
};

// The character is symmetric about x = 0; its head is the top of the body below the antenna.
Head find_head(const std::vector<ShadedVertex>& vertices) {
    float top = -1e30f, bottom = 1e30f;
    for (const ShadedVertex& v : vertices) {
        top = std::max(top, v.position.y);
        bottom = std::min(bottom, v.position.y);
    }
    const float height = top - bottom;
    return {D3DXVECTOR3(0, top - 0.16f * height, 0), 0.315f * height};
}

// Turns the vertices about the z axis through a pivot (a head tilt).
std::vector<ShadedVertex> rolled(std::vector<ShadedVertex> vertices, const D3DXVECTOR3& pivot, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (ShadedVertex& v : vertices) {
        const D3DXVECTOR3 p = v.position - pivot, n = v.normal;
        v.position = pivot + D3DXVECTOR3(c * p.x - s * p.y, s * p.x + c * p.y, p.z);
        v.normal = D3DXVECTOR3(c * n.x - s * n.y, s * n.x + c * n.y, n.z);
    }
    return vertices;
}

struct Scene {
    const std::vector<ShadedVertex>* vertices;
    const std::vector<std::uint32_t>* indices;
    const RgbImage* texture;
};

RgbaImage render(const Scene& scene, const PreviewCamera& camera, int width, int height) {
    const int supersample = std::clamp(256 / std::max(width, height), 3, 8);
    Canvas black(width, height, supersample, 0x000000), white(width, height, supersample, 0xffffff);
    black.draw(*scene.vertices, *scene.indices, *scene.texture, camera, 0, 0, width, height);
    white.draw(*scene.vertices, *scene.indices, *scene.texture, camera, 0, 0, width, height);
    return alpha_from_black_and_white(black.resolve(), white.resolve());
}

RgbaImage face(const Scene& scene, const Head& head, int size, float yaw) {
    PreviewCamera camera;
    camera.target = head.centre;
    camera.pixels_per_unit = size / head.size;
    camera.yaw = yaw;
    return render(scene, camera, size, size);
}

// A round badge in the lower right corner: "i" for information, "-" for removal.
void badge(RgbaImage* img, std::uint32_t colour, bool information) {
    const float s = static_cast<float>(img->width), r = s * 0.24f, cx = s - r - s * 0.02f, cy = s - r - s * 0.02f;
    fill_circle(img, cx, cy, r + std::max(1.0f, s / 32), kBadgeWhite);
    fill_circle(img, cx, cy, r, colour);
    const float stroke = std::max(1.5f, r * 0.34f);
    if (information) {
        fill_circle(img, cx, cy - r * 0.5f, stroke * 0.55f, kBadgeWhite);
        fill_rounded_rect(img, cx - stroke / 2, cy - r * 0.15f, cx + stroke / 2, cy + r * 0.62f, stroke * 0.2f, kBadgeWhite);
    } else {
        fill_rounded_rect(img, cx - r * 0.6f, cy - stroke / 2, cx + r * 0.6f, cy + stroke / 2, stroke * 0.3f, kBadgeWhite);
    }
}

// Night sky of the orbiting factory: a blue gradient, fixed stars and a planet's rim.
RgbaImage space_backdrop(int width, int height) {
    RgbaImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = img.at(x, y);
            const float t = static_cast<float>(y) / (height - 1);
            p[0] = static_cast<std::uint8_t>(10 + 22 * t);
            p[1] = static_cast<std::uint8_t>(16 + 34 * t);
            p[2] = static_cast<std::uint8_t>(46 + 70 * t);
            p[3] = 255;
        }
    std::uint32_t seed = 133;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 60; ++i) {
        const float x = (next() >> 8) % (width * 16) / 16.0f, y = (next() >> 8) % (height * 16) / 16.0f;
        const float r = 0.35f + (next() >> 8) % 5 * 0.15f;
        fill_circle(&img, x, y, r, 0xf0f4ff);
    }
    fill_circle(&img, width * 0.5f, height * 2.35f, height * 1.55f, 0x3d7fb0);
    fill_circle(&img, width * 0.5f, height * 2.38f, height * 1.55f, 0x2a5d8c);
    return img;
}

bool save(const std::string& path, const RgbaImage& img) {
    std::string error;
    if (write_rgba_png(path, img, &error)) return true;
    std::fprintf(stderr, "gen_icons: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_icons MEDIA_DIR\n");
        return 1;
    }
    const std::string media = argv[1], out = media + "/icons";
    mkdir(out.c_str(), 0755);

    XFileCharacter file;
    RgbImage texture;
    std::string error;
    if (!read_character_file(media + "/" + kCharacterFileName, &file, &error) ||
        !read_png(media + "/" + (file.texture.empty() ? kSkinTextureName : file.texture), &texture, &error)) {
        std::fprintf(stderr, "gen_icons: %s\n", error.c_str());
        return 1;
    }
    FilePoser poser(file);
    D3DXVECTOR3 travel;
    const std::vector<ShadedVertex> bind = poser.skin(0, false, &travel);
    const Head head = find_head(bind);
    const D3DXVECTOR3 neck = head.centre - D3DXVECTOR3(0, head.size * 0.45f, 0);

    // The wobble: a head shake and a tilt either way, a quarter turn apart.
    struct Pose {
        int id;
        float yaw, roll;
    };
    constexpr Pose kPoses[] = {{107, 0, 0}, {130, 0.38f, 0}, {131, 0, 0.26f}, {132, -0.38f, 0}, {133, 0, -0.26f},
                               {137, 0, 0}, {104, 0, 0}};
    bool ok = true;
    for (const Pose& pose : kPoses) {
        const std::vector<ShadedVertex> posed = rolled(bind, neck, pose.roll);
        const Scene scene{&posed, &poser.indices(), &texture};
        for (int size : kSizes) {
            RgbaImage img = face(scene, head, size, pose.yaw);
            if (pose.id == 137) badge(&img, kInfoBlue, true);
            if (pose.id == 104) badge(&img, kRemoveRed, false);
            ok &= save(out + "/" + std::to_string(pose.id) + "-" + std::to_string(size) + ".png", img);
        }
    }

    // The About picture: the whole character floating, tilted, in front of the night sky.
    {
        const std::vector<ShadedVertex> floating = rolled(bind, D3DXVECTOR3(0, 0, 0), 0.2f);
        const Scene scene{&floating, &poser.indices(), &texture};
        PreviewCamera camera;
        camera.target = D3DXVECTOR3(0, head.centre.y * 0.3f, 0);
        camera.pixels_per_unit = kAboutHeight / (head.size / 0.315f) * 0.78f;
        camera.yaw = 0.35f;
        RgbaImage picture = space_backdrop(kAboutWidth, kAboutHeight);
        composite_over(&picture, render(scene, camera, kAboutWidth, kAboutHeight));
        ok &= save(out + "/bitmap-133.png", picture);
    }
    return ok ? 0 : 1;
}

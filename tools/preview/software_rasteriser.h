// A small z-buffered triangle rasteriser with texture, lighting and supersampling, for
// looking at the character before (and beside) the real renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/maths/d3dx_math.h"
#include "tools/gen_character/skin_texture.h"

struct ShadedVertex {
    D3DXVECTOR3 position;  // world
    D3DXVECTOR3 normal;    // world, unit
    float u = 0, v = 0;
};

// A camera on the -z side looking along +z, as the desktop camera sees the character:
// `pixels_per_unit` at the depth of `target`.
struct PreviewCamera {
    D3DXVECTOR3 target{0, 0, 0};
    float distance = 970;
    float pixels_per_unit = 10.56f;
    float yaw = 0;  // turns the view around the character (0: from the front)
};

class Canvas {
public:
    Canvas(int width, int height, int supersample, std::uint32_t background);
    // Draws the triangles in the cell whose top-left corner is (x0, y0) and size w x h
    // (in output pixels); front faces are the ones wound clockwise on screen.
    void draw(const std::vector<ShadedVertex>& vertices, const std::vector<std::uint32_t>& indices,
              const RgbImage& texture, const PreviewCamera& camera, int x0, int y0, int w, int h);
    // A one-pixel line in output pixels (for the floor).
    void line(float x0, float y0, float x1, float y1, std::uint32_t rgb);
    // Small digits (3 x 5 cells of `scale` pixels) for labels.
    void digits(int x, int y, int value, int scale, std::uint32_t rgb);
    void fill(int x0, int y0, int w, int h, std::uint32_t rgb);
    // The supersampled picture filtered down to the output size.
    RgbImage resolve() const;
    // Output-pixel position of a world point seen by the camera in a cell.
    static D3DXVECTOR3 project(const PreviewCamera& camera, const D3DXVECTOR3& p, int x0, int y0, int w, int h);

private:
    int width_, height_, ss_;
    std::vector<float> depth_;
    std::vector<std::uint32_t> colour_;
};

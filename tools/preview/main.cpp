// character_preview MEDIA_DIR OUT_DIR [--segments 2,15,...] [--columns N] [--scale S] [--view-yaw A] [--name NAME]
// Renders the written character: NAME_bind.png (bind pose from four sides) and NAME.png
// (a sheet of poses across the chosen segments, each cell the 222 x 222 window the
// desktop shows, magnified by S, with the floor line and the segment ID).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen_character/behaviour_file.h"
#include "tools/gen_character/skin_tiles.h"
#include "tools/gen_character/x_file_writer.h"
#include "tools/gen_character/x_file_character.h"
#include "tools/preview/file_poser.h"
#include "tools/gen_character/png_file.h"
#include "tools/preview/software_rasteriser.h"

namespace {

// Colours are 0xRRGGBB, the layout that Canvas stores and resolve unpacks.
constexpr std::uint32_t kDesktop = 0x4a6a8c;
constexpr std::uint32_t kCellEdge = 0x3c5a78;
constexpr std::uint32_t kFloor = 0x9fb4c8;
constexpr std::uint32_t kLabel = 0xe8eef4;
// The desktop camera shows 1024/970 * 20 / 2 ... : 222 pixels cover 2 * 10.51 units at the character's depth.
constexpr float kWindowPixelsPerUnit = 222.0f / (2 * 10.51f);

// Reads the whole file as bytes. A file that cannot be opened gives an empty string rather than an
// error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int fail(const std::string& message) {
    std::fprintf(stderr, "character_preview: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: character_preview MEDIA_DIR OUT_DIR [--segments 2,15] [--columns N] [--scale S] [--name NAME]");
    std::string media = argv[1], out_dir = argv[2], name = "preview";
    std::vector<int> ids;
    int columns = 6;
    float scale = 1.0f, view_yaw = 0.0f;
    // Options come in pairs. A trailing option with no value is ignored, because i + 1 must stay
    // below argc.
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string opt = argv[i], val = argv[i + 1];
        if (opt == "--segments") {
            std::stringstream ss(val);
            // Each comma-separated item goes through atoi, so an item that is not a number becomes
            // segment 0.
            for (std::string item; std::getline(ss, item, ',');) ids.push_back(std::atoi(item.c_str()));
        } else if (opt == "--columns") {
            // Columns is at least 1 and scale at least 0.25, which keeps a sheet cell at 55 pixels
            // or more (222 × 0.25).
            columns = std::max(1, std::atoi(val.c_str()));
        } else if (opt == "--scale") {
            scale = std::max(0.25f, static_cast<float>(std::atof(val.c_str())));
        } else if (opt == "--view-yaw") {
            view_yaw = static_cast<float>(std::atof(val.c_str()));
        } else if (opt == "--name") {
            name = val;
        } else {
            return fail("unknown option " + opt);
        }
    }

    XFileCharacter file;
    std::string error;
    if (!read_character_file(media + "/" + kCharacterFileName, &file, &error)) return fail(error);
    // Skinning reads normals and uvs by position index, so all three must have the same length.
    if (file.positions.empty() || file.normals.size() != file.positions.size() || file.uvs.size() != file.positions.size())
        return fail("the character file has no complete mesh");
    RgbImage texture;
    // Uses the texture the character file names, or kSkinTextureName when it names none.
    if (!read_png(media + "/" + (file.texture.empty() ? kSkinTextureName : file.texture), &texture, &error))
        return fail(error);
    std::vector<ClipSegment> segments;
    if (!read_behaviour_segments(slurp(media + "/walk_test.xml"), &segments, &error)) return fail(error);
    // Without --segments, every segment of the behaviour file gets a row, in file order.
    if (ids.empty())
        for (const ClipSegment& s : segments) ids.push_back(s.id);

    FilePoser poser(file);
    // Each skin call overwrites travel with the top bone's translation; only its y is used, for
    // the sheet's floor.
    D3DXVECTOR3 travel;

    // Bind pose from the front, three quarters, the side and the back.
    {
        // Bind cells are a fixed 320 pixels, whatever --scale says.
        const int cell = 320;
        Canvas canvas(cell * 4, cell, 3, kDesktop);
        std::vector<ShadedVertex> bind = poser.skin(0, false, &travel);
        // The yaws are radians: head-on, about 40 degrees, a quarter turn and a half turn.
        const float yaws[4] = {0.0f, 0.7f, 1.5708f, 3.14159f};
        for (int v = 0; v < 4; ++v) {
            PreviewCamera cam;
            // The window's pixels per unit are scaled to the 320-pixel cell, then enlarged by 5 %.
            cam.pixels_per_unit = kWindowPixelsPerUnit * cell / 222.0f * 1.05f;
            cam.yaw = yaws[v];
            canvas.fill(v * cell, 0, 1, cell, kCellEdge);
            D3DXVECTOR3 a = Canvas::project(cam, D3DXVECTOR3(-12, -6.3f, 0), v * cell, 0, cell, cell);
            D3DXVECTOR3 b = Canvas::project(cam, D3DXVECTOR3(12, -6.3f, 0), v * cell, 0, cell, cell);
            // The floor runs from x -12 to 12 at y -6.3, clamped to the cell's interior so it
            // never paints over the 1-pixel cell edge.
            canvas.line(std::max(a.x, v * cell + 1.0f), a.y, std::min(b.x, (v + 1) * cell - 1.0f), b.y, kFloor);
            canvas.draw(bind, poser.indices(), texture, cam, v * cell, 0, cell, cell);
        }
        if (!write_png(out_dir + "/" + name + "_bind.png", canvas.resolve(), &error)) return fail(error);
    }

    // The sheet: one row per segment, poses spread over its play.
    {
        // A sheet cell is the 222-pixel window times scale; scale 1.5 gives 333.
        const int cell = static_cast<int>(222 * scale);
        Canvas canvas(cell * columns, cell * static_cast<int>(ids.size()), 3, kDesktop);
        for (size_t row = 0; row < ids.size(); ++row) {
            const ClipSegment* seg = nullptr;
            for (const ClipSegment& s : segments)
                if (s.id == ids[row]) seg = &s;
            // An unknown segment ID aborts before the sheet is written, although the bind image is
            // already on disk.
            if (!seg) return fail("no segment " + std::to_string(ids[row]));
            for (int c = 0; c < columns; ++c) {
                int x0 = c * cell, y0 = static_cast<int>(row) * cell;
                // Poses are spread evenly from start to end inclusive: with 6 columns the
                // fractions are 0, 0.2 … 1. With one column the divisor is 1 and only the start is
                // shown.
                double t = seg->start + (seg->end - seg->start) * c / std::max(1, columns - 1);
                std::vector<ShadedVertex> posed = poser.skin(t, true, &travel);
                PreviewCamera cam;
                cam.pixels_per_unit = kWindowPixelsPerUnit * scale;
                cam.yaw = view_yaw;
                canvas.fill(x0, y0, cell, 1, kCellEdge);
                canvas.fill(x0, y0, 1, cell, kCellEdge);
                // The window follows the character, so the floor moves against it.
                float floor_y = -6.3f - travel.y;
                D3DXVECTOR3 a = Canvas::project(cam, D3DXVECTOR3(-20, floor_y, 0), x0, y0, cell, cell);
                // The floor line is drawn only when it projects strictly inside the cell.
                if (a.y > y0 && a.y < y0 + cell) canvas.line(x0 + 1.0f, a.y, x0 + cell - 1.0f, a.y, kFloor);
                canvas.draw(posed, poser.indices(), texture, cam, x0, y0, cell, cell);
                // The segment ID goes only in the first column, at a glyph scale of twice the
                // sheet scale and at least 1.
                if (c == 0) canvas.digits(x0 + 4, y0 + 4, seg->id, std::max(1, static_cast<int>(2 * scale)), kLabel);
            }
        }
        if (!write_png(out_dir + "/" + name + ".png", canvas.resolve(), &error)) return fail(error);
    }
    return 0;
}

// gen_help_page MEDIA_DIR VERSION: the help page the program opens, MEDIA_DIR/help/index.html,
// and its picture help/character.png (the character waving on a desktop), drawn from the
// character files in MEDIA_DIR. Same files in, same bytes out.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/gen_character/behaviour_file.h"
#include "tools/gen_character/png_file.h"
#include "tools/gen_character/skin_tiles.h"
#include "tools/gen_character/x_file_character.h"
#include "tools/gen_character/x_file_writer.h"
#include "tools/gen_help_page/desktop_picture.h"
#include "tools/gen_help_page/help_page_html.h"

namespace {

constexpr const char* kPictureName = "character.png";
// A moment of the wave with the hand up; the bind pose when the clip has no such segment.
constexpr const char* kPoseSegment = "wave_hello";
constexpr double kPoseAt = 0.43;

int fail(const std::string& message) {
    std::fprintf(stderr, "gen_help_page: %s\n", message.c_str());
    return 1;
}

bool read_text(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *text = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: gen_help_page MEDIA_DIR VERSION");
    const std::string media = argv[1], version = argv[2], folder = media + "/help";

    XFileCharacter file;
    RgbImage skin;
    std::string error, behaviour;
    if (!read_character_file(media + "/" + kCharacterFileName, &file, &error)) return fail(error);
    if (!read_png(media + "/" + (file.texture.empty() ? kSkinTextureName : file.texture), &skin, &error))
        return fail(error);
    if (!read_text(media + "/walk_test.xml", &behaviour)) return fail("cannot read " + media + "/walk_test.xml");
    std::vector<ClipSegment> segments;
    if (!read_behaviour_segments(behaviour, &segments, &error)) return fail(error);
    double pose_seconds = 0;
    for (const ClipSegment& s : segments)
        if (s.name == kPoseSegment) pose_seconds = s.start + (s.end - s.start) * kPoseAt;

    mkdir(folder.c_str(), 0755);
    const RgbImage picture = character_on_desktop(file, skin, pose_seconds);
    if (!write_png_rows(folder + "/" + kPictureName, picture.width, picture.height, false, picture.pixels.data(),
                        &error))
        return fail(error);

    HelpPageFacts facts;
    facts.version = version;
    facts.picture = kPictureName;
    facts.picture_width = picture.width;
    facts.picture_height = picture.height;
    const std::string page = folder + "/index.html";
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << help_page_html(facts);
    out.close();
    if (!out) return fail("cannot write " + page);
    return 0;
}

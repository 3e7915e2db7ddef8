/*
 * Renders a clip as behaviour-file text: a prolog line, a segment-count line, then an opening tag,
 * eleven one-line elements and a closing tag per segment. Every line ends in CR LF, so the file is
 * 2 + 13 × segments lines long and each value sits on a fixed line.
 */
#include "tools/gen_character/behaviour_file_writer.h"

#include <cstdio>

namespace {

void element(std::string& out, const char* indent, const char* name, const std::string& value) {
    out += indent;
    out += "<";
    out += name;
    out += ">";
    out += value;
    out += "</";
    out += name;
    out += ">\r\n";
}

std::string real(double v) {
    char buf[64];
    // Eleven decimals: 0.25 prints as 0.25000000000.
    std::snprintf(buf, sizeof buf, "%12.11f", v);
    return buf;
}

}  // namespace

std::string behaviour_file_text(const LifeClip& clip) {
    const char* eight = "        ";
    std::string out = "<?PQ_xml PQ_AI_AS version=\"0.5\"?>\r\n";
    element(out, "", "Number of Segments", std::to_string(clip.segments.size()));
    for (const ClipSegment& s : clip.segments) {
        out += "<Segment>\r\n";
        element(out, eight, "Segment_name", s.name);
        element(out, eight, "Start_Time", real(s.start));
        element(out, eight, "End_Time", real(s.end));
        element(out, eight, "Transition_Out_Time", real(s.transition_out));
        element(out, eight, "Segment ID", std::to_string(s.id));
        // Walks may be turned about y; nothing is turned about x.
        element(out, eight, "can_rotate_on_y", s.loops ? "1" : "0");
        element(out, eight, "can_rotate_on_x", "0");
        // The four expand elements are always written as 0.
        for (const char* name : {"expand1", "expand2", "expand3", "expand4"}) element(out, eight, name, "0");
        out += "</Segment>\r\n";
    }
    return out;
}

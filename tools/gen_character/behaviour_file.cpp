/*
 * Writes a clip's segments as behaviour-file text and reads them back by line position. The writer
 * emits a prolog line, a count line, then thirteen CR LF lines per segment: an opening tag, eleven
 * one-line elements and a closing tag. The reader splits on CR LF and depends on exactly that
 * count, so the two must change together. Only name, times and id are read back; the rotate flags
 * and expand elements are written but skipped.
 */
#include "tools/gen_character/behaviour_file.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Appends one element as a whole line, indent first and CR LF last; the reader expects each
// element alone on its line.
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
    // Prints eleven decimals: 0.25 becomes 0.25000000000, already 13 characters, so the width of
    // 12 never adds padding.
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
        // The expand elements are always 0. They bring the element lines to eleven, which with the
        // two tag lines makes 13.
        for (const char* name : {"expand1", "expand2", "expand3", "expand4"}) element(out, eight, name, "0");
        out += "</Segment>\r\n";
    }
    return out;
}

bool read_behaviour_segments(const std::string& text, std::vector<ClipSegment>* segments, std::string* error) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        // Text after the last CR LF fails the read. Empty text yields no lines and fails below for
        // lacking a count.
        if (end == std::string::npos) return *error = "a line without CR LF", false;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    auto value = [&](size_t line, std::string* out) {
        if (line >= lines.size()) return false;
        size_t open = lines[line].find('>');
        // A missing '>' leaves close at npos as well, so the line counts as having no value.
        size_t close = open == std::string::npos ? open : lines[line].find('<', open);
        if (close == std::string::npos) return false;
        *out = lines[line].substr(open + 1, close - open - 1);
        return true;
    };
    std::string v;
    if (lines.size() < 2 || !value(1, &v)) return *error = "no segment count", false;
    long count = std::strtol(v.c_str(), nullptr, 10);
    // A count that does not parse reads as 0 and fails here. With 2 segments the file must have
    // exactly 2 + 26 = 28 lines.
    if (count <= 0 || lines.size() != 2 + 13 * static_cast<size_t>(count))
        return *error = "the file has " + std::to_string(lines.size()) + " lines for " + std::to_string(count) + " segments", false;
    segments->clear();
    for (long s = 0; s < count; ++s) {
        // base is the segment's opening-tag line, so base+1 to base+5 are name, start, end,
        // transition and id.
        size_t base = 2 + 13 * static_cast<size_t>(s);
        ClipSegment seg;
        std::string start, end, out, id;
        if (!value(base + 1, &seg.name) || !value(base + 2, &start) || !value(base + 3, &end) || !value(base + 4, &out) ||
            !value(base + 5, &id))
            return *error = "segment " + std::to_string(s) + " lacks a value", false;
        // Text that does not parse as a number reads as 0 rather than failing.
        seg.start = std::strtod(start.c_str(), nullptr);
        seg.end = std::strtod(end.c_str(), nullptr);
        seg.transition_out = std::strtod(out.c_str(), nullptr);
        seg.id = static_cast<int>(std::strtol(id.c_str(), nullptr, 10));
        // The rotate flag is not read, so loops stays as ClipSegment constructs it.
        segments->push_back(seg);
    }
    return true;
}

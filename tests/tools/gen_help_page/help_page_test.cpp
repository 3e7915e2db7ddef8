// The help page the build wrote into the installation folder of the build tree: its
// sections, the version, the settings path, and links that lead only to its own anchors
// and to files beside it that exist. The checker is first shown planted faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen_help_page/help_page_html.h"

namespace {

namespace fs = std::filesystem;

// The page is index.html in this folder, and its relative links are checked against the same
// folder.
const fs::path kHelpFolder = fs::path(WOBBLETO_MEDIA_DIR) / "help";

// Opens in binary so the bytes come back unchanged; when nothing can be read the result is an
// empty string, which the tests check for.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Everything that would make the page fail offline or beside the program, one line each.
std::vector<std::string> page_faults(const std::string& html, const fs::path& folder) {
    std::vector<std::string> faults;
    // These are plain substring searches, so "://" anywhere, even in the page's text, counts as an
    // outside address.
    if (html.find("<script") != std::string::npos) faults.push_back("has a script");
    if (html.find("://") != std::string::npos) faults.push_back("names an outside address");
    std::vector<std::string> ids;
    // All ids are collected before any link is checked, so an anchor link passes whether its
    // target element comes before or after it.
    const std::regex id_attr(R"re(\sid="([^"]*)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), id_attr); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    const std::regex link_attr(R"re(\s(href|src)="([^"]*)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link_attr); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[2];
        if (target.empty()) {
            faults.push_back("empty link");
        } else if (target[0] == '#') {
            // substr(1) drops the '#': "#top" passes only if some element has id="top".
            if (std::find(ids.begin(), ids.end(), target.substr(1)) == ids.end())
                faults.push_back("anchor " + target + " names no element");
        } else if (target.find(':') != std::string::npos || target[0] == '/' ||
                   target.find("..") != std::string::npos) {
            faults.push_back("link " + target + " leaves the page's folder");
        } else if (!fs::is_regular_file(folder / target)) {
            faults.push_back("link " + target + " names no file beside the page");
        }
    }
    // Elements that must close, closed in order.
    const std::regex tag(R"re(<(/?)(html|head|body|main|section|nav|ul|li|dl|dt|dd|p|h1|h2|figure|figcaption|footer|b|code|a|style|title)[\s>])re");
    // Stack of open element names; tags not in the list above (img, for one) are never pushed, so
    // elements without a closing tag raise no fault.
    std::vector<std::string> open;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        // An empty first group means there is no slash, so the tag opens an element.
        if ((*it)[1].length() == 0) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            faults.push_back("</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">"));
            // Returns at the first mismatch: after one stray closing tag every later pair would be
            // off by one, and one line is enough.
            return faults;
        } else {
            open.pop_back();
        }
    }
    // Only the innermost unclosed element is named, even when several stay open.
    if (!open.empty()) faults.push_back("<" + open.back() + "> is never closed");
    return faults;
}

TEST(HelpPage, CheckerFindsPlantedFaults) {
    const fs::path folder = fs::path(::testing::TempDir()) / "wob_help_checker";
    fs::create_directories(folder);
    // Creates the file that the good page links to, so that its only local link resolves.
    std::ofstream(folder / "here.png") << "x";
    const std::string good = "<html><body><p id=\"top\"><a href=\"#top\">up</a> <a href=\"here.png\">x</a></p></body></html>";
    EXPECT_TRUE(page_faults(good, folder).empty());
    const struct {
        const char* html;
        const char* fault;
    } cases[] = {
        {"<html><body><a href=\"https://www.example.com/\">x</a></body></html>", "outside address"},
        {"<html><body><a href=\"mailto:me\">x</a></body></html>", "leaves the page's folder"},
        {"<html><body><img src=\"/usr/share/x.png\"></body></html>", "leaves the page's folder"},
        {"<html><body><img src=\"../x.png\"></body></html>", "leaves the page's folder"},
        {"<html><body><img src=\"gone.png\"></body></html>", "names no file"},
        {"<html><body><a href=\"#nowhere\">x</a></body></html>", "names no element"},
        {"<html><body><script>x()</script></body></html>", "has a script"},
        {"<html><body><p>x</body></html>", "closes <p>"},
        {"<html><body><p>x</p></body>", "never closed"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> faults = page_faults(c.html, folder);
        std::string all;
        for (const std::string& f : faults) all += f + "; ";
        EXPECT_NE(all.find(c.fault), std::string::npos) << c.html << " -> " << all;
    }
    // Cleans up the scratch folder at the end; a failed EXPECT above does not stop the test, so
    // this still runs.
    fs::remove_all(folder);
}

TEST(HelpPage, WrittenPageHasItsSectionsAndOnlyLocalLinks) {
    const std::string html = read_all(kHelpFolder / "index.html");
    // ASSERT stops here, so an unread page does not go on to report a cascade of missing sections.
    ASSERT_FALSE(html.empty()) << "no " << (kHelpFolder / "index.html");
    for (const std::string& fault : page_faults(html, kHelpFolder)) ADD_FAILURE() << fault;

    // The sections in order, each with its heading and a way to it from the top.
    size_t after = 0;
    // Each section must open exactly as written, with a newline between the section tag and its
    // h2. Positions must strictly increase, starting above zero, so a reordered section fails.
    for (const HelpSection& s : kHelpSections) {
        const std::string opening = "<section id=\"" + std::string(s.id) + "\">\n<h2>" + s.heading + "</h2>";
        const size_t at = html.find(opening);
        ASSERT_NE(at, std::string::npos) << s.heading;
        EXPECT_GT(at, after) << s.heading << " out of order";
        after = at;
        // Some link must point at the section's id. This is the way to it from the top.
        EXPECT_NE(html.find("href=\"#" + std::string(s.id) + "\""), std::string::npos) << s.heading;
    }
    // The version macro is joined to the literal by string-literal concatenation, so it must
    // expand to a string literal.
    EXPECT_NE(html.find("Wobbleto_Alpha " WOBBLETO_VERSION), std::string::npos);
    EXPECT_NE(html.find("<code>$XDG_CONFIG_HOME/wobbleto/settings.ini</code>"), std::string::npos);
    EXPECT_NE(html.find("sudo apt remove wobbleto"), std::string::npos);
}

TEST(HelpPage, PictureIsASmallPngOfTheSizeThePageGives) {
    const std::string html = read_all(kHelpFolder / "index.html");
    std::smatch m;
    // Takes the first img whose src, width and height appear in exactly this order; an img written
    // otherwise fails the assertion.
    ASSERT_TRUE(std::regex_search(html, m, std::regex(R"re(<img src="([^"]+)" width="(\d+)" height="(\d+)")re")));
    const fs::path picture = kHelpFolder / m[1].str();
    const std::string png = read_all(picture);
    // More than 24 bytes guarantees that the width and height fields at offsets 16 to 23 can be
    // read.
    ASSERT_GT(png.size(), 24u);
    // A PNG starts with a signature whose bytes 1 to 3 are "PNG". Its IHDR chunk holds the width
    // and the height as big-endian 32-bit values at offsets 16 and 20.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    // The page's width attribute must equal the image's pixel width, so the browser never scales
    // it.
    EXPECT_EQ(be32(16), static_cast<unsigned>(std::stoi(m[2])));
    EXPECT_EQ(be32(20), static_cast<unsigned>(std::stoi(m[3])));
    EXPECT_LT(png.size(), 60u * 1024);
}

}  // namespace

/*
 * Builds the whole help page as one HTML string. The head holds the inline style and a title
 * naming the version, followed by an intro, the picture with its given size, a link list, six
 * sections in kHelpSections order and a footer. help_page_html assembles the page, and section
 * wraps each body with the id and heading from the shared table, so the links and the anchors come
 * from the same entries. The facts are inserted unescaped, so callers pass values that are already
 * valid in HTML text and in quoted attributes.
 */
#include "tools/gen_help_page/help_page_html.h"

namespace {

// One style sheet placed in the head's style element, so the page needs no other file. Its
// selectors cover only the elements this page emits: main, nav, figure, the dl lists, code and
// footer.
constexpr const char* kStyle =
    "body{margin:0;background:#e9eef3;color:#1d2833;font:15px/1.5 sans-serif}"
    "main{max-width:46em;margin:0 auto;padding:1.5em 1.5em 3em;background:#fff}"
    "h1{margin:.2em 0 .1em;font-size:1.8em;color:#b8321f}"
    "h2{margin:1.6em 0 .4em;font-size:1.2em;color:#2c4a68;border-bottom:1px solid #d5dde5}"
    "nav ul{padding:0;list-style:none}nav li{display:inline-block;margin:0 1em .3em 0}"
    "a{color:#2a5f9e}code{background:#eef2f6;padding:0 .25em;border-radius:3px}"
    "figure{margin:1em 0}img{display:block;max-width:100%;height:auto;border-radius:4px}"
    "figcaption{font-size:.9em;color:#566472}dt{font-weight:bold;margin-top:.5em}dd{margin-left:1.5em}"
    "footer{margin-top:2.5em;font-size:.9em;color:#566472}";

// Wraps a body in a section element. For example, section({"what", "What Wobbleto is"},
// "<p>x</p>\n") gives "<section id=\"what\">\n<h2>What Wobbleto is</h2>\n<p>x</p>\n</section>\n".
// The body is inserted verbatim, and each body here ends in a newline so the closing tag starts
// its own line.
std::string section(const HelpSection& s, const std::string& body) {
    // Both table fields are const char*, so the id is turned into a std::string first. Adding the
    // literal to a raw pointer would be pointer arithmetic, not concatenation.
    return "<section id=\"" + std::string(s.id) + "\">\n<h2>" + s.heading + "</h2>\n" + body + "</section>\n";
}

}  // namespace

// The returned string depends only on the facts and on constants, so the same facts give the same
// bytes.
std::string help_page_html(const HelpPageFacts& f) {
    // The width and height attributes come from the caller's picture. With the style's height:auto
    // and max-width:100%, the image keeps its shape while scaling down. The defaults of 0 would be
    // written as width="0", so callers set both.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Wobbleto_Alpha " + f.version + " help</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<main>\n"
        "<h1>Wobbleto</h1>\n<p>A little character that lives on your desktop. This is the help of Wobbleto_Alpha " +
        f.version + ".</p>\n<figure><img src=\"" + f.picture + "\" width=\"" + std::to_string(f.picture_width) +
        "\" height=\"" + std::to_string(f.picture_height) +
        "\" alt=\"The red Wobbleto robot waving on a desktop, above a window, standing on the taskbar\">"
        "<figcaption>Wobbleto on a desktop.</figcaption></figure>\n<nav>\n<ul>\n";
    // One link per table entry, with an href of "#" plus the same id that section() writes. That
    // makes every link land on its section.
    for (const HelpSection& s : kHelpSections)
        html += "<li><a href=\"#" + std::string(s.id) + "\">" + s.heading + "</a></li>\n";
    html += "</ul>\n</nav>\n";

    // Sections are picked by hand with indices 0 to 5, matching the six table entries in order. A
    // new table entry also needs its own append here, in the same position, or the link list and
    // the page disagree.
    html += section(kHelpSections[0],
                    "<p>Wobbleto is a desktop toy: a small 3D robot that stays above all your windows. It walks "
                    "across the bottom of the screen, idles, waves and dances, walks off the screen now and then "
                    "and comes back near the lower right.</p>\n"
                    "<p>It takes nothing from your work: only its own pixels catch the mouse, so you click "
                    "through everywhere else.</p>\n");
    html += section(kHelpSections[1],
                    "<ul>\n"
                    "<li><b>Grab and throw:</b> press the left mouse button on the character, drag it and let "
                    "go. It tumbles as a ragdoll, bounces off the screen's edges and the floor, settles, fades "
                    "out and comes back walking.</li>\n"
                    "<li><b>Poke:</b> click it with the right mouse button.</li>\n"
                    "<li><b>Listen:</b> it knocks, pings and chimes on what it hits. With no sound card it says "
                    "so once and stays silent.</li>\n"
                    "</ul>\n");
    // Menu and button labels are quoted with &ldquo; and &rdquo; entities, which keeps the source
    // strings plain ASCII. The charset meta still declares UTF-8.
    html += section(kHelpSections[2],
                    "<p>The small panel at the upper right of the desktop; drag it by its body to move it.</p>\n"
                    "<dl>\n"
                    "<dt>Close</dt><dd>fades the character out and switches it off (the tray's "
                    "&ldquo;Wobbleto ON&rdquo; brings it back).</dd>\n"
                    "<dt>Minimize</dt><dd>hides the panel; the tray's &ldquo;User Interface&rdquo; shows it "
                    "again.</dd>\n"
                    "<dt>Obstacles on and off</dt><dd>the round button left of &ldquo;web&rdquo; fades toy discs "
                    "and planks in, the one on its right fades them out. Drag them anywhere: the character "
                    "bumps into them.</dd>\n"
                    "<dt>web</dt><dd>opens this page.</dd>\n"
                    "<dt>Gravity</dt><dd>the upper slider: right of the middle pulls the character down, harder "
                    "the further right; left of it pulls up.</dd>\n"
                    "<dt>Volume</dt><dd>the lower slider: far left is silent.</dd>\n"
                    "</dl>\n");
    html += section(kHelpSections[3],
                    "<p>Wobbleto's icon sits in the desktop's notification area (the system tray). Right-click it "
                    "for its menu:</p>\n"
                    "<dl>\n"
                    "<dt>Wobbleto ON</dt><dd>switches the character off (it fades out) and on again. A double "
                    "click on the icon does the same.</dd>\n"
                    "<dt>User Interface</dt><dd>hides and shows the panel while the character stays.</dd>\n"
                    "<dt>About VonziWorks</dt><dd>shows the About box with the version; its pictures open "
                    "this page.</dd>\n"
                    "<dt>Exit</dt><dd>ends the program.</dd>\n"
                    "<dt>Sound</dt><dd>mutes the toy and unmutes it; the volume slider keeps its place.</dd>\n"
                    "<dt>Start at login</dt><dd>switches the autostart entry on and off.</dd>\n"
                    "</dl>\n"
                    "<p>When no notification area runs, Wobbleto says so once in its terminal and the icon "
                    "appears as soon as one starts. Only one copy runs on a display.</p>\n");
    // The paths are shown as literal text in code elements. They are not links, which keeps to the
    // rule that the only links point to the page's own sections.
    html += section(kHelpSections[4],
                    "<p>Settings live in <code>$XDG_CONFIG_HOME/wobbleto/settings.ini</code>: the volume, "
                    "whether the sound is on, the gravity, the panel's place and the toys'.</p>\n"
                    "<p>On start Wobbleto registers itself to start with your desktop session, in "
                    "<code>$XDG_CONFIG_HOME/autostart/Wobbleto.desktop</code>; untick &ldquo;Start at "
                    "login&rdquo; in the menu to stop it, and it stays off. "
                    "Where <code>XDG_CONFIG_HOME</code> is not set, both are under <code>~/.config</code>.</p>\n");
    html += section(kHelpSections[5],
                    "<p>Installed with <code>cmake --install</code>: choose &ldquo;Uninstall Wobbleto_Alpha&rdquo; "
                    "in the applications menu, or run <code>share/vzt/Wobbleto_Alpha/uninstaller</code> under the "
                    "prefix you installed into (<code>~/.local</code>, <code>/usr/local</code>, &hellip;). It "
                    "ends running copies, removes the menu entries, the desktop link, the program and its folder "
                    "(this page too) and the autostart entry, and keeps files whose names begin with "
                    "&ldquo;.&rdquo;.</p>\n"
                    "<p>Installed as the Debian package: <code>sudo apt remove wobbleto</code>.</p>\n");
    // The footer repeats the version. It then closes the main, body and html elements opened in
    // the first string, so this must stay the last append.
    html += "<footer>Wobbleto_Alpha " + f.version + " &middot; &copy; 2026 Vonzi Rovazar Toys</footer>\n"
            "</main>\n</body>\n</html>\n";
    // The caller writes this string as-is to the page file.
    return html;
}

/*
 * Builds the help page's path and address from a folder and opens the working directory's page
 * when it is a regular file.
 */
#include "framework/system/help_page.h"

#include <cstdio>

#include "framework/system/file_system.h"
#include "framework/system/url_opener.h"

std::string help_page_path(const std::string& installation_folder) {
    std::string folder = installation_folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes go, so "/opt/w/" gives "/opt/w/help/index.html"; a bare "/" becomes empty
    // to avoid a double slash.
    return (folder == "/" ? "" : folder) + "/" + kHelpPage;
}

std::string help_page_url(const std::string& installation_folder) {
    return file_url(help_page_path(installation_folder));
}

bool open_help_page() {
    const std::string folder = current_folder();
    const std::string page = help_page_path(folder.empty() ? "." : folder);
    if (folder.empty() || !is_regular_file(page)) {
        std::fprintf(stderr, "Wobbleto: the help page %s is missing; nothing to open\n", page.c_str());
        return false;
    }
    return open_url(help_page_url(folder).c_str());
}

// The address the "web" button and the About box open: the installation folder's help
// page as a file:// URL, and what happens when the page is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "framework/system/help_page.h"
#include "framework/system/url_opener.h"

namespace {

namespace fs = std::filesystem;

TEST(HelpPage, UrlOfTheInstallationFoldersPage) {
    const struct {
        const char* folder;
        const char* url;
    } cases[] = {
        // the build tree
        {"/home/ann/wobbleto/build/media", "file:///home/ann/wobbleto/build/media/help/index.html"},
        // installed prefixes
        {"/usr/share/vzt/Wobbleto_Alpha", "file:///usr/share/vzt/Wobbleto_Alpha/help/index.html"},
        {"/home/ann/.local/share/vzt/Wobbleto_Alpha/", "file:///home/ann/.local/share/vzt/Wobbleto_Alpha/help/index.html"},
        // blanks and the characters an address gives a meaning of its own
        {"/home/ann/My Toys/share/vzt/Wobbleto_Alpha",
         "file:///home/ann/My%20Toys/share/vzt/Wobbleto_Alpha/help/index.html"},
        {"/tmp/100%#1?x=y&z;", "file:///tmp/100%25%231%3Fx%3Dy%26z%3B/help/index.html"},
        // UTF-8 bytes one by one
        {"/home/zo\xc3\xab", "file:///home/zo%C3%AB/help/index.html"},
        {"/", "file:///help/index.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(help_page_url(c.folder), c.url) << c.folder;
}

// A folder whose name needs encoding, made the working directory as the program does, and
// a stand-in for xdg-open on PATH that writes down what it was asked to open.
class HelpPageOpening : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / ("wob help " + std::to_string(getpid()));
        folder_ = root_ / "My Toys #1" / "Wobbleto_Alpha";
        fs::create_directories(folder_);
        fs::create_directories(root_ / "bin");
        {
            std::ofstream script(root_ / "bin" / "xdg-open");
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log().string() << ".part'\nmv '" << log().string()
                   << ".part' '" << log().string() << "'\n";
        }
        fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", ((root_ / "bin").string() + ":" + old_path_).c_str(), 1);
        old_dir_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(old_dir_);
        setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(root_);
    }
    fs::path log() const { return root_ / "opened"; }
    std::string opened() const {
        for (int i = 0; i < 300 && !fs::exists(log()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log());
        std::string line;
        std::getline(in, line);
        return line;
    }

    fs::path root_, folder_, old_dir_;
    std::string old_path_;
};

TEST_F(HelpPageOpening, OpensTheWorkingFoldersPage) {
    fs::create_directories(folder_ / "help");
    std::ofstream(folder_ / "help" / "index.html") << "<!DOCTYPE html>\n";
    EXPECT_TRUE(open_help_page());
    const std::string expected = help_page_url(fs::current_path().string());
    EXPECT_EQ(opened(), expected);
    EXPECT_NE(expected.find("My%20Toys%20%231"), std::string::npos) << expected;
}

TEST_F(HelpPageOpening, MissingPageIsNamedOnStderrAndNothingOpens) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_help_page());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find((fs::current_path() / kHelpPage).string() + " is missing"), std::string::npos) << said;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(log()));

    // A folder in the page's place is no page either.
    fs::create_directories(folder_ / "help" / "index.html");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_help_page());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is missing"), std::string::npos);
}

}  // namespace

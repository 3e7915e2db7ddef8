/*
 * Checks the autostart desktop entry, written under an XDG_CONFIG_HOME that each fixture points at
 * its own temporary folder, and the per-display instance lock. The entry's text and its quoting of
 * awkward paths are checked, and an unwritable config folder must give false rather than abort.
 * SetUp must run before any register_autostart call, because the entry's location comes from the
 * environment it sets.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/autostart.h"
#include "framework/instance_lock.h"

namespace {

// An unopened file inserts nothing, so the result is empty and the finds below fail instead of
// crashing.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class TempConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in this array in place, so dir_ receives the real folder
        // name.
        char tmpl[] = "/tmp/wobbleto-autostart-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // An empty saved_ stands for "was unset", and TearDown unsets the variable in that case.
        saved_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        // The config folder itself is not made here, so the first test also shows
        // register_autostart creating it and its autostart subfolder.
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        // Gives back the write permission that the read-only test removed before the folder is
        // deleted.
        chmod((dir_ + "/config").c_str(), 0755);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_, saved_;
};

TEST_F(TempConfig, EntryStartsTheRunningProgram) {
    ASSERT_TRUE(register_autostart("/opt/vzt/Wobbleto_Alpha"));
    std::string text = read_file(dir_ + "/config/autostart/Wobbleto.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nName=Wobbleto\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/vzt/Wobbleto_Alpha\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nTryExec=/opt/vzt/Wobbleto_Alpha\n"), std::string::npos);
    // Written again on the next start: replaced, not appended.
    ASSERT_TRUE(register_autostart("/other/Wobbleto_Alpha"));
    text = read_file(dir_ + "/config/autostart/Wobbleto.desktop");
    EXPECT_EQ(text.find("/opt/vzt"), std::string::npos);
}

TEST_F(TempConfig, PathsWithSpecialCharactersAreQuoted) {
    struct Case { const char* path; const char* exec; const char* try_exec; };
    // Exec is quoted, with % doubled and $, " and backslash escaped and then doubled again;
    // TryExec is unquoted and only doubles backslashes. For example, one backslash becomes four in
    // Exec and two in TryExec.
    for (Case c : {Case{"/home/a b/Wobbleto_Alpha", "Exec=\"/home/a b/Wobbleto_Alpha\"", "TryExec=/home/a b/Wobbleto_Alpha"},
                   Case{"/x/100%/W", "Exec=\"/x/100%%/W\"", "TryExec=/x/100%/W"},
                   Case{"/x/$HOME/\"q\"", "Exec=\"/x/\\\\$HOME/\\\\\"q\\\\\"\"", "TryExec=/x/$HOME/\"q\""},
                   Case{"/x/back\\slash", "Exec=\"/x/back\\\\\\\\slash\"", "TryExec=/x/back\\\\slash"}}) {
        std::string text = autostart_entry_text(c.path);
        EXPECT_NE(text.find(std::string(c.exec) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(c.try_exec) + "\n"), std::string::npos) << text;
    }
}

TEST_F(TempConfig, ReadOnlyConfigFolderIsReportedNotFatal) {
    // Root ignores the mode bits, so the write would succeed and the test would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_EQ(mkdir((dir_ + "/config").c_str(), 0555), 0);
    EXPECT_FALSE(register_autostart("/opt/vzt/Wobbleto_Alpha"));
}

TEST(InstanceLockName, OneLockPerDisplay) {
    // The screen part after the dot is dropped and slashes become underscores, so every screen of
    // a display shares one name.
    EXPECT_EQ(instance_lock_name(":0"), "-:0");
    EXPECT_EQ(instance_lock_name(":0.1"), "-:0");
    EXPECT_EQ(instance_lock_name("host:10.0"), "-host:10");
    EXPECT_EQ(instance_lock_name("/tmp/launch/org:0"), "-_tmp_launch_org:0");
    EXPECT_EQ(instance_lock_name(""), "-Win9x");
}

TEST(InstanceLock, SecondHolderOnSameDisplayIsRefused) {
    InstanceLock first, second, other;
    ASSERT_EQ(first.acquire(":4242"), InstanceLockResult::acquired);
    // ":4242.0" names the same display as ":4242", so the lock is refused even within one process;
    // ":4243" is separate.
    EXPECT_EQ(second.acquire(":4242.0"), InstanceLockResult::held_elsewhere);
    EXPECT_EQ(other.acquire(":4243"), InstanceLockResult::acquired);
}

}  // namespace

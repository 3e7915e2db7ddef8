// The settings file: its lines and values, what is no settings file at all, the path, and a
// write that fails part-way leaving the old file whole.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/system/settings_file.h"

namespace {

// Opens in binary mode so CR bytes and any other bytes reach the comparison unchanged. A path that
// cannot be opened gives an empty string instead of an error, so a comparison against expected
// text fails visibly.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Collects every name except "." and "..", in the order readdir returns them. A folder that cannot
// be opened gives an empty list.
std::vector<std::string> folder_entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Each test gets its own new folder, and TearDown removes it with everything inside. The tests
// build every path under dir_, so they never touch one another's files.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/wobbleto-settings-XXXXXX";
        // A fatal failure in SetUp skips the test body, so no test runs with an empty dir_.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

// Each case gives raw text, its expected status and, for text that reads, the key/value pairs in
// file order. Broken cases only check that a reason is given.
TEST(SettingsText, LinesToPairsOrBroken) {
    struct Case {
        const char* what;
        std::string text;
        SettingsFileStatus status;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    using P = std::vector<std::pair<std::string, std::string>>;
    // The NUL case is built with an explicit length because a plain literal would end at the
    // embedded NUL. "a=1\n\0\n" is six bytes: a, =, 1, newline, NUL, newline.
    const Case cases[] = {
        {"empty", "", SettingsFileStatus::read, {}},
        {"comments and blanks", "# a\n; b\n\n   \n\t\n", SettingsFileStatus::read, {}},
        {"spaces trimmed", "  volume =  -20 \ngravity=1.5\n", SettingsFileStatus::read,
         P{{"volume", "-20"}, {"gravity", "1.5"}}},
        {"CRLF and no last newline", "sound = off\r\npanel = 1,2", SettingsFileStatus::read,
         P{{"sound", "off"}, {"panel", "1,2"}}},
        {"duplicates kept in order", "a=1\na=2\n", SettingsFileStatus::read, P{{"a", "1"}, {"a", "2"}}},
        {"empty value", "a=\n", SettingsFileStatus::read, P{{"a", ""}}},
        {"value with =", "a=b=c\n", SettingsFileStatus::read, P{{"a", "b=c"}}},
        {"NUL byte", std::string("a=1\n\0\n", 6), SettingsFileStatus::broken, {}},
        {"control byte", "a=\x01\n", SettingsFileStatus::broken, {}},
        {"lone CR inside", "a=1\rb=2\n", SettingsFileStatus::broken, {}},
        {"section of a foreign ini", "[Desktop Entry]\nName=x\n", SettingsFileStatus::broken, {}},
        {"line without =", "volume 20\n", SettingsFileStatus::broken, {}},
        {"empty key", "=20\n", SettingsFileStatus::broken, {}},
        {"key with a space", "my key = 1\n", SettingsFileStatus::broken, {}},
    };
    for (const Case& c : cases) {
        // Labels any failure below with the case's name.
        SCOPED_TRACE(c.what);
        const SettingsFile f = parse_settings_text(c.text);
        EXPECT_EQ(f.status, c.status);
        // Broken text must carry a non-empty reason. Its pairs are not compared, so whatever the
        // parser collected before stopping does not matter.
        if (c.status == SettingsFileStatus::broken) {
            EXPECT_FALSE(f.why.empty());
            continue;
        }
        // ASSERT ends the test here, so the loop below never indexes f.pairs past its end.
        ASSERT_EQ(f.pairs.size(), c.pairs.size());
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(f.pairs[i].key, c.pairs[i].first);
            EXPECT_EQ(f.pairs[i].value, c.pairs[i].second);
        }
    }
}

// Each bad case resets the output to the sentinel 7 and checks it afterwards. A parser that fails
// must leave its output untouched.
TEST(SettingsText, Values) {
    long long n = 7, m = 7;
    EXPECT_TRUE(parse_int_value("-10000", &n));
    EXPECT_EQ(n, -10000);
    // The 20-digit value is above the long long maximum of about 9.22e18, so an overflow must be
    // refused, not clamped.
    for (const char* bad : {"", "1.5", "12x", "0x10", " 1", "99999999999999999999"}) {
        n = 7;
        EXPECT_FALSE(parse_int_value(bad, &n)) << bad;
        EXPECT_EQ(n, 7) << bad;
    }
    double f = 7;
    EXPECT_TRUE(parse_float_value("-4.25", &f));
    EXPECT_EQ(f, -4.25);
    EXPECT_TRUE(parse_float_value("9", &f));
    EXPECT_EQ(f, 9.0);
    EXPECT_TRUE(parse_float_value(".5", &f));
    EXPECT_EQ(f, 0.5);
    // Only sign, digits and one point are accepted. Exponents, nan, inf and a decimal comma are
    // refused, and so is a 20-digit number.
    for (const char* bad : {"", "-", ".", "4,25", "1e3", "nan", "inf", "1.2.3", "12345678901234567890"}) {
        f = 7;
        EXPECT_FALSE(parse_float_value(bad, &f)) << bad;
        EXPECT_EQ(f, 7.0) << bad;
    }
    bool on = false;
    // The output is preset to the opposite value, so a pass proves the parser wrote it. "ON" and
    // "False" show that case does not matter.
    for (const char* yes : {"on", "ON", "true", "yes", "1"}) {
        on = false;
        EXPECT_TRUE(parse_switch_value(yes, &on) && on) << yes;
    }
    for (const char* no : {"off", "False", "no", "0"}) {
        on = true;
        EXPECT_TRUE(parse_switch_value(no, &on) && !on) << no;
    }
    EXPECT_FALSE(parse_switch_value("maybe", &on));
    // One space after the comma is allowed. Exactly two integers are required, so a missing half
    // or a third number is refused.
    EXPECT_TRUE(parse_int_pair_value("12, -40", &n, &m));
    EXPECT_EQ(n, 12);
    EXPECT_EQ(m, -40);
    for (const char* bad : {"12", "12,", ",3", "a,b", "1,2,3"}) EXPECT_FALSE(parse_int_pair_value(bad, &n, &m)) << bad;
}

// Changes HOME and XDG_CONFIG_HOME for the whole process and restores them at the end. A failed
// EXPECT does not return early, so the restore still runs. An absolute XDG_CONFIG_HOME wins, a
// relative one falls back to HOME/.config, and without HOME the path is empty.
TEST(SettingsPath, ConfigHomeOrHome) {
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    // The values are copied because setenv and unsetenv may invalidate pointers returned by
    // getenv.
    const std::string saved_config = old_config ? old_config : "", saved_home = old_home ? old_home : "";
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(settings_file_path(), "/cfg/wobbleto/settings.ini");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // to be ignored
    EXPECT_EQ(settings_file_path(), "/home/u/.config/wobbleto/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_file_path(), "/home/u/.config/wobbleto/settings.ini");
    unsetenv("HOME");
    EXPECT_EQ(settings_file_path(), "");
    // Variables that were absent at the start stay unset, since both were unset above.
    if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(SettingsFileTest, WhatIsNoSettingsFile) {
    const std::string path = dir_ + "/settings.ini";
    // A path with nothing at it is reported as missing, which is a separate status from broken.
    EXPECT_EQ(read_settings_file(path).status, SettingsFileStatus::missing);

    struct Case {
        const char* what;
        std::string make;  // shell command that puts it at $P
    };
    // The 70000 '#' bytes would parse as comment lines, so that file must be refused for its size
    // alone. The trailing NUL makes the random file certain to hold a byte the text rules refuse.
    const Case cases[] = {
        {"a folder", "mkdir \"$P\""},
        {"a named pipe", "mkfifo \"$P\""},
        {"a link to /dev/zero", "ln -s /dev/zero \"$P\""},
        {"too large", "head -c 70000 /dev/zero | tr '\\0' '#' > \"$P\""},
        {"binary", "head -c 300 /dev/urandom > \"$P\"; printf '\\0' >> \"$P\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's object is removed first because mkdir, mkfifo and ln fail on an
        // existing path.
        std::system(("rm -rf '" + path + "'").c_str());
        ASSERT_EQ(std::system(("P='" + path + "'; " + c.make).c_str()), 0);
        // A plain open of a pipe for reading blocks until some writer appears.
        const SettingsFile f = read_settings_file(path);  // a pipe must not make this wait
        EXPECT_EQ(f.status, SettingsFileStatus::broken);
        EXPECT_FALSE(f.why.empty());
    }
}

TEST_F(SettingsFileTest, WriteMakesTheFoldersAndReadsBack) {
    const std::string path = dir_ + "/config/wobbleto/settings.ini";
    const std::vector<SettingsPair> pairs = {{"volume", "-300"}, {"panel", "10,20"}};
    // Each comment line becomes "# " plus its text, and each pair becomes "key = value", every
    // line ending in a newline.
    const std::string text = settings_text({"first", "second"}, pairs);
    EXPECT_EQ(text, "# first\n# second\nvolume = -300\npanel = 10,20\n");
    std::string why;
    // The write creates the missing parent folders. On failure, why holds the reason and is
    // printed.
    ASSERT_TRUE(write_settings_file(path, text, &why)) << why;
    EXPECT_EQ(read_file(path), text);
    const SettingsFile back = read_settings_file(path);
    ASSERT_EQ(back.status, SettingsFileStatus::read);
    ASSERT_EQ(back.pairs.size(), 2u);
    EXPECT_EQ(back.pairs[1].key, "panel");
    EXPECT_EQ(back.pairs[1].value, "10,20");
    // Written again: replaced whole, nothing left beside it.
    ASSERT_TRUE(write_settings_file(path, "volume = 0\n", &why)) << why;
    EXPECT_EQ(read_file(path), "volume = 0\n");
    // Only settings.ini remains after the second write, so replacing the file leaves no second
    // file beside it.
    EXPECT_EQ(folder_entries(dir_ + "/config/wobbleto"), std::vector<std::string>{"settings.ini"});
}

// In a child, so the limits and the dropped rights stay there. Exit code: 0 when the write
// failed with a reason, 1 when it succeeded, 2 when the set-up failed.
int write_in_child(const std::string& path, const std::string& text, bool drop_rights, rlim_t file_size_limit) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of killing
        // the child. Otherwise waitpid would see a signal and the result would be 3.
        signal(SIGXFSZ, SIG_IGN);
        if (file_size_limit) {
            // The soft and hard limits are both set to the given byte count. A limit of 0 means no
            // limit is set.
            rlimit r{file_size_limit, file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(2);
        }
        // Rights are dropped only when running as root, because root would ignore the folder's
        // 0555 mode.
        if (drop_rights && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        std::string why;
        const bool ok = write_settings_file(path, text, &why);
        // A failure that gives no reason exits 2, like a set-up failure, so the expected 0 also
        // requires a reason.
        _exit(ok ? 1 : why.empty() ? 2 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Returns 3 when the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileWholeAndNothingBeside) {
    const std::string folder = dir_ + "/wobbleto";
    const std::string path = folder + "/settings.ini";
    const std::string old_text = "volume = -500\n";
    std::string why;
    ASSERT_TRUE(write_settings_file(path, old_text, &why)) << why;
    // Forty lines of "volume = -1000\n" at 15 bytes each make 600 bytes. That is far past the
    // 64-byte limit used next, while the 14-byte old text would fit.
    const std::string long_text = settings_text({}, std::vector<SettingsPair>(40, {"volume", "-1000"}));

    // The disk fills up part-way through the new file.
    EXPECT_EQ(write_in_child(path, long_text, false, 64), 0);
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"settings.ini"});

    // A folder the user may not write to.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_EQ(write_in_child(path, long_text, true, 0), 0);
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"settings.ini"});
    // Restored so the steps below and TearDown can change the folder's contents.
    chmod(folder.c_str(), 0755);

    // A folder in the file's place stays a folder.
    std::system(("rm -f '" + path + "' && mkdir '" + path + "'").c_str());
    EXPECT_FALSE(write_settings_file(path, old_text, &why));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"settings.ini"});
}

}  // namespace

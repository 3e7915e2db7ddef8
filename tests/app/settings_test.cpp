// The kept settings: files to the record (a table of what users and accidents leave there),
// the record's own text read back, and the keeper's writing: once a moment after a change,
// at the end, a broken file named once and rewritten by the next change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "app/settings_keeper.h"

namespace {

// Reads the whole file as bytes. A missing file yields an empty string, which the keeper tests use
// to show that nothing was written.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Parses the text into pairs and builds a Settings from them; both the file table and the round
// trip go through these two steps.
Settings from_text(const std::string& text) { return settings_from_pairs(parse_settings_text(text).pairs); }

TEST(KeptSettings, FilesToTheRecord) {
    struct Case {
        const char* what;
        std::string text;
        void (*expect)(Settings&);  // changes the defaults into what the file should give
    };
    // Each row names the changes from the defaults that its text should make; rows with an empty
    // lambda expect the defaults untouched.
    const Case cases[] = {
        {"empty", "", [](Settings&) {}},
        {"all keys",
         "volume=-2500\nsound=off\ngravity=-3.5\npanel=100,200\ntoys=on\ntoy_1=5,6\ntoy_10=-7,800\n",
         [](Settings& s) {
             s.master_volume = -2500;
             s.sound_on = false;
             s.gravity = -3.5f;
             s.panel = {true, 100, 200};
             s.toys_shown = true;
             s.toys[0] = {true, 5, 6};
             s.toys[9] = {true, -7, 800};
         }},
        {"foreign keys ignored", "colour=blue\ntoy_0=1,1\ntoy_11=1,1\nVolume=-5\n", [](Settings&) {}},
        {"out of range clamped", "volume=-20000\ngravity=40\n",
         [](Settings& s) {
             s.master_volume = -10000;
             s.gravity = 9.0f;
         }},
        {"out of range clamped, other ends", "volume=300\ngravity=-9.5\n",
         [](Settings& s) {
             s.master_volume = 0;
             s.gravity = -9.0f;
         }},
        {"unreadable values ignored", "volume=loud\nsound=maybe\ngravity=4,5\npanel=12\ntoys=2\ntoy_3=a,b\n",
         [](Settings&) {}},
        {"places far outside any desktop ignored", "panel=5000000,0\ntoy_2=0,-2000000\n", [](Settings&) {}},
        {"CRLF", "volume = -100\r\nsound = off\r\n",
         [](Settings& s) {
             s.master_volume = -100;
             s.sound_on = false;
         }},
        {"duplicates: the last holds", "volume=-1\nvolume=-2\npanel=1,1\npanel=2,3\n",
         [](Settings& s) {
             s.master_volume = -2;
             s.panel = {true, 2, 3};
         }},
        {"a bad duplicate leaves the good one", "volume=-7\nvolume=x\n", [](Settings& s) { s.master_volume = -7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings expected = default_settings();
        c.expect(expected);
        const Settings got = from_text(c.text);
        // The field checks before operator== show which common value differs when a row fails.
        EXPECT_EQ(got.master_volume, expected.master_volume);
        EXPECT_EQ(got.sound_on, expected.sound_on);
        EXPECT_EQ(got.gravity, expected.gravity);
        EXPECT_EQ(got.toys_shown, expected.toys_shown);
        EXPECT_TRUE(got == expected);
    }
}

TEST(KeptSettings, DefaultsAreTheFirstStartsValues) {
    const Settings d = default_settings();
    EXPECT_EQ(d.master_volume, -1382);  // the volume slider's middle
    EXPECT_TRUE(d.sound_on);
    EXPECT_EQ(d.gravity, 9.0f);  // full gravity, as the frame loop starts it
    EXPECT_FALSE(d.panel.known);
    EXPECT_FALSE(d.toys_shown);
    for (const KeptPlace& t : d.toys) EXPECT_FALSE(t.known);
}

TEST(KeptSettings, TheRecordsTextReadsBackTheSame) {
    Settings s = default_settings();
    EXPECT_TRUE(from_text(settings_file_text(s)) == s);
    s.master_volume = -10000;
    s.sound_on = false;
    s.panel = {true, -40, 900};
    s.toys_shown = true;
    s.toys[4] = {true, 1, 2};
    // Gravity is written with two decimals, as the 9.00 below shows, so every test value here has
    // at most two decimal places and survives the trip.
    for (float g : {-9.0f, -0.05f, 0.0f, 0.25f, 4.5f, 9.0f}) {
        s.gravity = g;
        const Settings back = from_text(settings_file_text(s));
        EXPECT_TRUE(back == s) << g << "\n" << settings_file_text(s);
    }
    const std::string text = settings_file_text(s);
    EXPECT_NE(text.find("\ngravity = 9.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntoy_5 = 1,2\n"), std::string::npos) << text;
    // toys[4] is written as toy_5, so the names are one-based, and toys not known are left out.
    EXPECT_EQ(text.find("toy_1 ="), std::string::npos) << text;  // only toys the user placed
    EXPECT_EQ(text[0], '#');
}

class KeeperTest : public ::testing::Test {
protected:
    // Each test gets a fresh directory. The settings file sits in a wobbleto subfolder that does
    // not exist yet, so a successful save must create it.
    void SetUp() override {
        char tmpl[] = "/tmp/wobbleto-kept-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/wobbleto/settings.ini";
    }
    // Write permission is restored first so that rm can remove anything left read-only.
    void TearDown() override { std::system(("chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_, path_;
};

TEST_F(KeeperTest, AChangeAsksForOneSaveAndTheLastValueIsWritten) {
    int asked = 0;
    SettingsKeeper keeper(path_, [&asked] { ++asked; });
    EXPECT_TRUE(keeper.Load() == default_settings());
    // Nothing changed: nothing asked, nothing written.
    keeper.Change([](Settings&) {});
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(keeper.Save());
    EXPECT_EQ(read_file(path_), "");
    // A drag: sixty changes, one request; the save writes the last.
    for (int v = -2000; v < -1940; ++v) keeper.Change([v](Settings& s) { s.master_volume = v; });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(keeper.Unsaved());
    EXPECT_TRUE(keeper.Save());
    EXPECT_FALSE(keeper.Unsaved());
    EXPECT_EQ(from_text(read_file(path_)).master_volume, -1941);
    // After a save the next change asks again.
    keeper.Change([](Settings& s) { s.sound_on = false; });
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(keeper.Save());
    // A second keeper, with no callback, reads what the first one wrote.
    SettingsKeeper again(path_, nullptr);
    const Settings back = again.Load();
    EXPECT_EQ(back.master_volume, -1941);
    EXPECT_FALSE(back.sound_on);
}

TEST_F(KeeperTest, ABrokenFileIsNamedOnceKeptUntilTheNextChangeAndThenRewritten) {
    // The first line is readable, yet the unprintable bytes after it make the keeper reject the
    // whole file: Load returns the defaults and writes one stderr line that starts with the
    // program name and names the path.
    ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "/wobbleto' && printf 'volume=-5\\n\\001\\002' > '" + path_ + "'").c_str()),
              0);
    const std::string broken = read_file(path_);
    SettingsKeeper keeper(path_, nullptr);
    testing::internal::CaptureStderr();
    const Settings loaded = keeper.Load();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded == default_settings());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("Wobbleto: ", 0), 0u) << said;
    EXPECT_NE(said.find(path_), std::string::npos) << said;
    EXPECT_TRUE(keeper.Save());
    // Saving with no change leaves the broken file byte for byte.
    EXPECT_EQ(read_file(path_), broken);  // nothing changed yet
    keeper.Change([](Settings& s) { s.toys_shown = true; });
    EXPECT_TRUE(keeper.Save());
    EXPECT_TRUE(SettingsKeeper(path_, nullptr).Load().toys_shown);
}

TEST_F(KeeperTest, AFailedWriteIsSaidOnceAndTriedAgainAtTheNextSave) {
    ASSERT_EQ(mkdir((dir_ + "/wobbleto").c_str(), 0755), 0);
    // A directory at the file's path makes Load report it once and makes every write fail.
    ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);  // a folder where the file goes
    SettingsKeeper keeper(path_, nullptr);
    testing::internal::CaptureStderr();
    keeper.Load();
    keeper.Change([](Settings& s) { s.master_volume = -3; });
    EXPECT_FALSE(keeper.Save());
    // A failed Save leaves the change unsaved, so a later Save tries again.
    EXPECT_TRUE(keeper.Unsaved());
    EXPECT_FALSE(keeper.Save());
    const std::string said = testing::internal::GetCapturedStderr();
    // One line for the broken file, one for the failed write, not one per try.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    ASSERT_EQ(rmdir(path_.c_str()), 0);
    // Once the directory is gone, the pending change is written on this try.
    EXPECT_TRUE(keeper.Save());
    EXPECT_EQ(SettingsKeeper(path_, nullptr).Load().master_volume, -3);
}

TEST(KeeperWithoutAFile, KeepsInMemory) {
    // With an empty path, Save still reports success and the change is kept in memory, readable
    // through Current.
    SettingsKeeper keeper("", nullptr);
    EXPECT_TRUE(keeper.Load() == default_settings());
    keeper.Change([](Settings& s) { s.gravity = 1.0f; });
    EXPECT_TRUE(keeper.Save());
    EXPECT_EQ(keeper.Current().gravity, 1.0f);
}

}  // namespace

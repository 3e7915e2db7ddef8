/*
 * Tests media lookup and the path-keyed resource cache. Each lookup test runs in a fresh temporary
 * folder made the working directory, so find_media_file's results are paths relative to it. The
 * cache test counts loader calls to show that a path loads once while any holder keeps the object,
 * loads again once all let go, and is not remembered when loading fails.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/media_search.h"
#include "framework/resource_cache.h"

namespace {

class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/wobbleto-media-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        char* cwd = getcwd(nullptr, 0);
        old_ = cwd;
        std::free(cwd);
        // The old directory is saved first so TearDown can return to it before the folder is
        // removed.
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_.c_str()), 0);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    static void touch(const std::string& path) { std::ofstream(path) << "x"; }
    std::string dir_, old_;
};

TEST_F(InTempFolder, WorkingDirectoryComesFirst) {
    mkdir("media", 0755);
    touch("media/a.png");
    EXPECT_EQ(find_media_file("a.png"), "media/a.png");
    // Once the same name exists in the working directory it wins over media/.
    touch("a.png");
    EXPECT_EQ(find_media_file("a.png"), "a.png");
}

TEST_F(InTempFolder, ForeignAbsolutePathFallsBackToFileName) {
    touch("skin.png");
    EXPECT_EQ(find_media_file("/home/artist/textures/skin.png"), "skin.png");
}

TEST_F(InTempFolder, MissingTooLongAndFoldersAreNotFound) {
    mkdir("folder.png", 0755);
    EXPECT_EQ(find_media_file("nothing.png"), "");
    EXPECT_EQ(find_media_file(""), "");
    EXPECT_EQ(find_media_file("folder.png"), "");
    EXPECT_EQ(find_media_file(std::string(300, 'a')), "");
}

TEST(ResourceCache, SharesByPathAndForgetsReleasedObjects) {
    ResourceCache<int> cache;
    int loads = 0;
    auto load = [&](const std::string&) {
        ++loads;
        return std::make_shared<int>(loads);
    };
    auto a = cache.get("x.fx", load);
    auto b = cache.get("x.fx", load);
    auto c = cache.get("y.fx", load);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(loads, 2);
    a.reset();
    b.reset();
    // Only y.fx is still held, through c, so the released x.fx entry is gone.
    EXPECT_EQ(cache.size(), 1u);
    auto d = cache.get("x.fx", load);  // loaded again after every user let go
    EXPECT_EQ(loads, 3);
    auto failed = cache.get("bad.fx", [](const std::string&) { return std::shared_ptr<int>(); });
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(cache.get("bad.fx", load) != nullptr, true);  // a failure is not cached
}

}  // namespace

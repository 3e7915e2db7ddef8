#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/render/device_resource_cache.h"
#include "framework/effects/effect.h"
#include "framework/system/media_search.h"
#include "framework/render/null_render_device.h"
#include "framework/render/resource_cache.h"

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
    touch("a.png");
    EXPECT_EQ(find_media_file("a.png"), "a.png");
}

TEST_F(InTempFolder, ForeignAbsolutePathFallsBackToFileName) {
    touch("skin.png");
    EXPECT_EQ(find_media_file("/home/artist/textures/skin.png"), "skin.png");
}

// Names from a character file never reach outside the folder it is read from.
TEST_F(InTempFolder, NamesStayInsideTheFolder) {
    // The folder's parent holds files that a climbing or absolute name would reach.
    mkdir("inside", 0755);
    mkdir("inside/media", 0755);
    touch("secret.png");
    mkdir("media", 0755);
    touch("media/outside.png");
    touch("inside/skin.png");
    ASSERT_EQ(chdir("inside"), 0);
    struct Case {
        const char* name;
        const char* found;   // "" when refused or not found
        const char* reason;  // part of why, when not found
    };
    const std::string secret = dir_ + "/secret.png";
    const Case cases[] = {
        {"skin.png", "skin.png", ""},
        {"../secret.png", "", "leads out of the installation folder"},
        {"..\\secret.png", "", "leads out of the installation folder"},
        {"media/../../secret.png", "", "leads out of the installation folder"},
        {"..", "", "leads out of the installation folder"},
        {secret.c_str(), "", "not found in the installation folder"},  // only its file name is looked up
        {"outside.png", "", "not found"},                              // ../media/ is outside too
        {"/home/artist/skin.png", "skin.png", ""},
        {"C:\\Art\\skin.png", "skin.png", ""},
        {"./skin.png", "./skin.png", ""},
        {"/", "", "no file name"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(find_media_file(c.name, &why), c.found) << c.name;
        if (*c.reason) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        }
    }
}

TEST_F(InTempFolder, MissingTooLongAndFoldersAreNotFound) {
    mkdir("folder.png", 0755);
    EXPECT_EQ(find_media_file("nothing.png"), "");
    EXPECT_EQ(find_media_file(""), "");
    EXPECT_EQ(find_media_file("folder.png"), "");
    // A pipe in a medium's place is not waited on; the reason names it.
    ASSERT_EQ(mkfifo("pipe.png", 0644), 0);
    std::string why;
    EXPECT_EQ(find_media_file("pipe.png", &why), "");
    EXPECT_EQ(why, "pipe.png is a named pipe, not a regular file; refused");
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
    EXPECT_EQ(cache.size(), 1u);
    auto d = cache.get("x.fx", load);  // loaded again after every user let go
    EXPECT_EQ(loads, 3);
    auto failed = cache.get("bad.fx", [](const std::string&) { return std::shared_ptr<int>(); });
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(cache.get("bad.fx", load) != nullptr, true);  // a failure is not cached
}

// The scene asks for the effect by a relative path and the model by an absolute one: one
// object, compiled once.
TEST_F(InTempFolder, CachedEffectIsOneObjectWhateverThePath) {
    ASSERT_EQ(std::system("cp '" WOBBLETO_EFFECT_SOURCE "' EffectParam.fx"), 0);
    NullRenderDevice device;
    std::shared_ptr<Effect> relative, absolute, other_device;
    std::string error;
    ASSERT_EQ(CreateEffectFromFileCached(&device, "EffectParam.fx", nullptr, 0, &relative, &error), S_OK) << error;
    ASSERT_EQ(CreateEffectFromFileCached(&device, dir_ + "/./EffectParam.fx", nullptr, 0, &absolute, &error), S_OK);
    EXPECT_EQ(relative, absolute);
    NullRenderDevice device2;
    ASSERT_EQ(CreateEffectFromFileCached(&device2, "EffectParam.fx", nullptr, 0, &other_device, &error), S_OK);
    EXPECT_NE(relative, other_device);
}

}  // namespace

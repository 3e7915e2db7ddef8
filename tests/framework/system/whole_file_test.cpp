// Every reader of outside files against what a user (or an attacker) can put in a media
// file's place: each is refused at once with its kind named, none blocks, and a link to a
// real file is still read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "behaviour/wob_behavior.h"
#include "framework/effects/effect.h"
#include "framework/formats/dds_reader.h"
#include "framework/formats/img_decoder.h"
#include "framework/formats/png_reader.h"
#include "framework/formats/wave_file.h"
#include "framework/formats/xfile/xfile_reader.h"
#include "framework/render/texture_from_file.h"
#include "framework/system/whole_file.h"

namespace {

// Pairs the reader's success with the text it gave, either an error string or captured stderr, so
// one check can look for both the kind and the path.
struct Outcome {
    bool ok = false;
    std::string message;  // the reader's reason, or what it printed
};

struct Reader {
    const char* name;
    const char* real_file;  // a generated medium of this kind
    std::function<Outcome(const std::string&)> read;
};

// Each lambda adapts a different reader interface to an Outcome: an HRESULT tested with SUCCEEDED,
// a bool with an error string, a decoder's last error, or text printed to stderr. A null real_file
// keeps the reader out of the link test.
std::vector<Reader> readers() {
    return {
        {"sound", "Sound/hit_1.wav",
         [](const std::string& p) {
             WaveData wave;
             // This reader reports on stderr, so the capture is taken and read back within the
             // lambda.
             testing::internal::CaptureStderr();
             const bool ok = SUCCEEDED(ReadWaveFile(p, &wave));
             return Outcome{ok, testing::internal::GetCapturedStderr()};
         }},
        {"PNG image", "Wob_Skin.png",
         [](const std::string& p) {
             TextureImages images;
             std::string error;
             return Outcome{read_png_file(p, &images, &error), error};
         }},
        {"overlay image", "Wob_Skin.png",
         [](const std::string& p) {
             ImgDecoder decoder;
             ImgDIB* image = nullptr;
             const bool ok = ImgNewDIBFromFile(&decoder, p.c_str(), &image);
             ImgDeleteDIBSection(image);
             return Outcome{ok, ImgLastError(&decoder)};
         }},
        {"texture", "Wob_Skin.png",
         [](const std::string& p) {
             TextureImages images;
             std::string error;
             return Outcome{read_texture_image_file(p, &images, &error), error};
         }},
        {"cube map", "lobbycube.dds",
         [](const std::string& p) {
             TextureImages images;
             std::string error;
             return Outcome{read_dds_file(p, &images, &error), error};
         }},
        {"character", "Wob_Idles.X",
         [](const std::string& p) {
             XFileDocument doc;
             std::string error;
             return Outcome{read_x_file(p, &doc, &error), error};
         }},
        {"behaviour", "walk_test.xml",
         [](const std::string& p) {
             wob_behavior behaviour;
             testing::internal::CaptureStderr();
             behaviour.load_file(p.c_str());
             // The behaviour counts as read only when loading produced at least one segment.
             return Outcome{!behaviour.segments.empty(), testing::internal::GetCapturedStderr()};
         }},
        // Without a device the effect cannot be built; its file is still read first.
        {"effect", nullptr,
         [](const std::string& p) {
             std::shared_ptr<Effect> effect;
             std::string error;
             return Outcome{SUCCEEDED(CreateEffectFromFile(nullptr, p, nullptr, 0, &effect, &error)), error};
         }},
    };
}

// A reader that blocks would hang the whole test run: it is given a few seconds, then the
// test ends the process with the reader named.
Outcome read_with_deadline(const Reader& reader, const std::string& path, const char* what) {
    // The reader runs on a detached thread because a thread blocked in open could never be joined.
    // The path is copied into the task.
    std::packaged_task<Outcome()> task([&reader, path] { return reader.read(path); });
    std::future<Outcome> result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << reader.name << " blocks on " << what;
        std::fprintf(stderr, "%s still reading %s after 5 s\n", reader.name, what);
        // std::_Exit runs no destructors or atexit handlers, so the blocked thread and the
        // temporary folder are left as they are.
        std::_Exit(1);
    }
    return result.get();
}

class SpecialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/wobbleto-special-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

// Every pairing of a special object with a reader gets a fresh path, because n counts across both
// loops. With four specials and eight readers, that gives medium0 through medium31 in one folder.
TEST_F(SpecialFiles, EveryReaderRefusesThemAtOnceAndSaysWhy) {
    struct Special {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* words;
    };
    const Special specials[] = {
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is a named pipe"},
        {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "is a character device"},
        {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, "is a folder"},
        // Sparse: 100 MB that take no room, larger than any kind's limit.
        {"a 100 MB file",
         [](const std::string& p) {
             int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             // Extends the empty file to 100 << 20 = 104,857,600 bytes.
             ASSERT_EQ(ftruncate(fd, 100 << 20), 0);
             close(fd);
         },
         "is larger than"},
    };
    int n = 0;
    for (const Special& special : specials) {
        for (const Reader& reader : readers()) {
            SCOPED_TRACE(std::string(reader.name) + " on " + special.what);
            const std::string path = dir_ + "/medium" + std::to_string(n++);
            special.make(path);
            const auto start = std::chrono::steady_clock::now();
            Outcome got = read_with_deadline(reader, path, special.what);
            EXPECT_FALSE(got.ok);
            // The message must name both what the object is and the path it was found at.
            EXPECT_NE(got.message.find(special.words), std::string::npos) << got.message;
            EXPECT_NE(got.message.find(path), std::string::npos) << "the file is not named: " << got.message;
            // Nothing of the 100 MB is read before the refusal.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        }
    }
}

// Media may be links to regular files (a packager's shared folder): those are read.
TEST_F(SpecialFiles, LinksToRealMediaAreRead) {
    for (const Reader& reader : readers()) {
        if (!reader.real_file) continue;
        SCOPED_TRACE(reader.name);
        const std::string link = dir_ + "/" + reader.name;
        // The link target is absolute, so the link resolves from inside dir_.
        ASSERT_EQ(symlink((std::string(WOBBLETO_MEDIA_DIR) + "/" + reader.real_file).c_str(), link.c_str()), 0);
        Outcome got = read_with_deadline(reader, link, "a link to a real file");
        EXPECT_TRUE(got.ok) << got.message;
    }
}

// The limit is inclusive: a file of exactly the limit is read, and one byte more is too_large.
// bytes starts as {1, 2, 3} to show that it is replaced on success and emptied on refusal.
TEST_F(SpecialFiles, LimitIsCheckedAgainstTheWholeFile) {
    const std::string path = dir_ + "/text";
    struct Case {
        std::size_t size;
        std::uint64_t limit;
        WholeFileStatus status;
    };
    for (Case c : {Case{0, 10, WholeFileStatus::read}, Case{10, 10, WholeFileStatus::read},
                   Case{11, 10, WholeFileStatus::too_large}, Case{1 << 20, 1 << 20, WholeFileStatus::read}}) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::string text(c.size, 'x');
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string why;
        EXPECT_EQ(read_whole_file(path, c.limit, &bytes, &why), c.status) << c.size << " of " << c.limit << ": " << why;
        EXPECT_EQ(bytes.size(), c.status == WholeFileStatus::read ? c.size : 0u);
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    // A path with nothing at it gives missing, with the fixed reason "cannot be opened".
    EXPECT_EQ(read_whole_file(dir_ + "/none", 10, &bytes, &why), WholeFileStatus::missing);
    EXPECT_EQ(why, "cannot be opened");
    EXPECT_EQ(file_size_words(kMaxSoundFileBytes), "16 MB");
}

}  // namespace

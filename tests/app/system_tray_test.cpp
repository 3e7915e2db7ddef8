// CSystemTray in this process on an Xvfb of its own (no tray host, no session bus): the
// icon animation's frames and its end, the balloon window with icon 137 meanwhile, and
// missing pictures drawn as stand-ins with one line each on stderr.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/system_tray.h"
#include "app/tray_window.h"
#include "framework/shell/main_loop.h"
#include "tests/support/child_process.h"
#include "tests/support/screenshot.h"
#include "tests/support/xvfb_session.h"

namespace {

const std::string kIcons = std::string(WOBBLETO_MEDIA_DIR) + "/icons";

// Runs the main loop for a while, calling `each` every 10 ms.
void run_loop_for(double seconds, const std::function<void()>& each = {}) {
    const LoopSourceId sampler = main_loop_add_timeout_ms(10, [&] {
        if (each) each();
        return true;
    });
    main_loop_add_timeout_ms(static_cast<unsigned>(seconds * 1000), [] {
        main_loop_quit();
        return false;
    });
    main_loop_run();
    main_loop_remove(sampler);
}

std::unique_ptr<CSystemTray> installed_tray(const std::string& folder) {
    auto tray = std::make_unique<CSystemTray>();
    EXPECT_TRUE(tray->Install(folder, [](int) {}, kTrayCallbackMessage, kTrayTip, 107, kTrayIconIdentifier, false, "",
                              "", 0, 10));
    return tray;
}

TEST(TrayIcon, AnimationStepsThroughTheFramesThenRestoresTheIcon) {
    auto tray = installed_tray(kIcons);
    EXPECT_EQ(tray->CurrentIcon(), 107);
    EXPECT_FALSE(tray->LoadAnimationIcons(5, 4));  // an empty range fails
    ASSERT_TRUE(tray->LoadAnimationIcons(130, 133));
    ASSERT_TRUE(tray->StartIconAnimation(50, 1));
    std::vector<int> seen;
    run_loop_for(1.6, [&] {
        if (seen.empty() || seen.back() != tray->CurrentIcon()) seen.push_back(tray->CurrentIcon());
    });
    EXPECT_FALSE(tray->Animating());
    EXPECT_EQ(tray->CurrentIcon(), 107);
    // 130, 131, 132, 133 in turn, wrapping, and 107 at the end.
    ASSERT_GE(seen.size(), 9u);
    EXPECT_EQ(seen.back(), 107);
    for (size_t i = 1; i + 1 < seen.size(); ++i) {
        ASSERT_GE(seen[i], 130);
        ASSERT_LE(seen[i], 133);
        if (i > 1) {
            EXPECT_EQ(seen[i], seen[i - 1] == 133 ? 130 : seen[i - 1] + 1);
        }
    }
    // Stopping early also restores it.
    ASSERT_TRUE(tray->StartIconAnimation(50, 0));
    run_loop_for(0.2);
    EXPECT_TRUE(tray->Animating());
    EXPECT_TRUE(tray->EndIconAnimation());
    EXPECT_EQ(tray->CurrentIcon(), 107);
}

TEST(TrayIcon, BalloonWindowShowsIcon137UntilItCloses) {
    auto tray = installed_tray(kIcons);
    ASSERT_TRUE(tray->PopBalloon(kBalloonText, kBalloonTitle, 1, kBalloonTimeoutSeconds));
    EXPECT_EQ(tray->CurrentIcon(), 137);
    std::vector<WindowBox> balloon;
    run_loop_for(1.0);
    balloon = viewable_top_levels("\"Vonzi-Works Character Factory\"");
    ASSERT_EQ(balloon.size(), 1u);
    // Lines of text and a title: taller than two lines, inside the screen.
    EXPECT_GT(balloon[0].height, 60);
    EXPECT_GE(balloon[0].x, 0);
    EXPECT_LE(balloon[0].x + balloon[0].width, 1024);
    EXPECT_LE(balloon[0].y + balloon[0].height, 768);
    const std::string png = std::string(WOBBLETO_TEST_OUTPUT_DIR) + "/tray_balloon.png";
    Screenshot px = take_screenshot(png).crop(balloon[0].x, balloon[0].y, balloon[0].width, balloon[0].height);
    ASSERT_GT(px.width, 0);
    keep_enlarged_crop(png, balloon[0], 4, 1, std::string(WOBBLETO_TEST_OUTPUT_DIR) + "/tray_balloon_crop.png");
    {
        // The text column right of the 32-pixel icon shows the title and the text's own
        // lines, none broken again: one band of dark rows for each.
        int bands = 0;
        bool inked = false;
        for (int y = 4; y < px.height - 4; ++y) {
            bool row = false;
            for (int x = 60; x < px.width - 8 && !row; ++x) row = px.luminance(x, y) < 110;
            bands += row && !inked;
            inked = row;
        }
        const std::string text = kBalloonText;
        EXPECT_EQ(bands, 1 + 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')));
    }
    // Still up after the described 2 s: its lines need longer to read.
    run_loop_for(2.5);
    EXPECT_EQ(viewable_top_levels("\"Vonzi-Works Character Factory\"").size(), 1u);
    EXPECT_EQ(tray->CurrentIcon(), 137);
    // A click closes it and the program's icon returns.
    XvfbSession::run("xdotool mousemove " + std::to_string(balloon[0].x + balloon[0].width / 2) + " " +
                     std::to_string(balloon[0].y + balloon[0].height / 2) + " click 1");
    run_loop_for(0.8);
    EXPECT_TRUE(viewable_top_levels("\"Vonzi-Works Character Factory\"").empty());
    EXPECT_EQ(tray->CurrentIcon(), 107);
}

TEST(TrayIcon, MissingPicturesAreDrawnAndReportedOnce) {
    char tmpl[] = "/tmp/wobbleto_icons_XXXXXX";
    const std::string empty = mkdtemp(tmpl);
    testing::internal::CaptureStderr();
    {
        auto tray = installed_tray(empty);
        run_loop_for(0.3);
        tray->ChangeIcon(130);
        tray->ChangeIcon(107);
        tray->ChangeIcon(130);
        run_loop_for(0.2);
        EXPECT_EQ(tray->CurrentIcon(), 130);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    rmdir(empty.c_str());
    auto count = [&err](const std::string& s) {
        int n = 0;
        for (size_t at = err.find(s); at != std::string::npos; at = err.find(s, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("cannot read the picture " + empty + "/107-"), 1) << err;
    EXPECT_EQ(count("cannot read the picture " + empty + "/130-"), 1) << err;
}

// Offered again (when a tray that started with the program missed it), the icon docks
// anew and only once.
TEST(TrayIcon, OfferedAgainDocksOnce) {
    ChildProcess trayer({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "120",
                         "--height", "28"});
    auto tray = installed_tray(kIcons);
    bool docked = false;
    run_loop_for(15, [&] {
        if (!docked && tray->Docked()) {
            docked = true;
            main_loop_quit();
        }
    });
    ASSERT_TRUE(docked);
    EXPECT_TRUE(tray->HostPresent());
    tray->OfferAgain();
    EXPECT_FALSE(tray->Docked());
    docked = false;
    run_loop_for(15, [&] {
        if (!docked && tray->Docked()) {
            docked = true;
            main_loop_quit();
        }
    });
    EXPECT_TRUE(docked);
    run_loop_for(0.5);
    const std::string tree = command_output("xwininfo -root -tree");
    int plugs = 0;
    for (size_t at = tree.find("(\"Wobbleto_Tray\""); at != std::string::npos; at = tree.find("(\"Wobbleto_Tray\"", at + 1))
        ++plugs;
    EXPECT_EQ(plugs, 1) << tree;
    tray.reset();
    trayer.stop();
    run_loop_for(0.3);
    EXPECT_FALSE(installed_tray(kIcons)->HostPresent());
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    XvfbSession x("1024x768x24");
    if (!x.ok() || !main_loop_open_display()) {
        std::fprintf(stderr, "no display for the tray test\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

/*
 * Tests for the autostart entry and the single-instance lock. TempConfig points XDG_CONFIG_HOME at
 * a fresh temporary folder, so register_autostart writes its desktop entry there; the tests check
 * the entry's text, when an existing entry is kept, how paths are escaped, a read-only folder, and
 * planted links. The lock tests check that display names map to one lock name per local display
 * and that a second holder is refused. LockFallback unsets XDG_RUNTIME_DIR and points TMPDIR at a
 * temporary folder, so the lock falls back to a per-user folder whose trust checks are exercised.
 * Tests that give a folder to uid 65534 need root and skip or change their expectations otherwise.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/system/autostart.h"
#include "framework/system/instance_lock.h"

namespace {

// Reads the whole file into a string; a file that cannot be opened reads as an empty string, which
// the tests compare against.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class TempConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so tmpl holds the real folder name afterwards.
        char tmpl[] = "/tmp/wobbleto-autostart-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // An empty saved value stands for "was not set", so TearDown unsets the variable rather
        // than setting it to an empty string.
        saved_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        // The read-only config folder of ReadOnlyConfigFolderIsReportedNotFatal is opened again
        // first, so rm -rf can empty it when the tests do not run as root.
        chmod((dir_ + "/config").c_str(), 0755);
        // The config folder itself is never made in SetUp, so the first register_autostart call
        // has to create config/autostart on its own.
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
    // The path is quoted in Exec but stands bare in TryExec.
    EXPECT_NE(text.find("\nExec=\"/opt/vzt/Wobbleto_Alpha\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nTryExec=/opt/vzt/Wobbleto_Alpha\n"), std::string::npos);
    // Written again on the next start: replaced, not appended.
    ASSERT_TRUE(register_autostart("/other/Wobbleto_Alpha"));
    text = read_file(dir_ + "/config/autostart/Wobbleto.desktop");
    // The second call names another path, so any text left from the first one would show here.
    EXPECT_EQ(text.find("/opt/vzt"), std::string::npos);
}

// The entry there decides: one the user switched off is never written again, and one that
// starts an installed copy is not taken over by a copy that is not installed.
TEST_F(TempConfig, EntryTheUserOrAnInstalledCopyOwnsIsKept) {
    // The folders made below lay the installed copy out under usr/bin with
    // usr/share/vzt/Wobbleto_Alpha beside it, and both build trees with a media folder beside
    // them; gone is never made, so its entry names a program that no longer exists.
    const std::string installed = dir_ + "/usr/bin/Wobbleto_Alpha";
    const std::string build_tree = dir_ + "/build/Wobbleto_Alpha";
    const std::string other_build = dir_ + "/build2/Wobbleto_Alpha";
    const std::string gone = dir_ + "/gone/bin/Wobbleto_Alpha";
    for (const std::string& folder : {dir_ + "/usr/bin", dir_ + "/usr/share/vzt/Wobbleto_Alpha", dir_ + "/build/media",
                                      dir_ + "/build2/media"})
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    // The programs only need to exist; their content is never run.
    for (const std::string& program : {installed, build_tree, other_build}) std::ofstream(program) << "#!";
    const std::string entry = dir_ + "/config/autostart/Wobbleto.desktop";
    struct Case {
        const char* what;
        std::string existing;  // empty: no entry
        std::string running;
        bool rewritten;
    };
    const std::string off_hidden = autostart_entry_text(build_tree) + "Hidden=true\n";
    const std::string off_gnome = "[Desktop Entry]\nExec=x\nTryExec=" + installed + "\nX-GNOME-Autostart-enabled=false\n";
    const std::string off_mate = "[Desktop Entry]\nTryExec=" + installed + "\nX-MATE-Autostart-enabled=false\n";
    // Hidden=true sits in a Desktop Action group here, not in [Desktop Entry], so this entry
    // counts as switched on.
    const std::string off_elsewhere = "[Desktop Entry]\nTryExec=" + installed + "\n[Desktop Action x]\nHidden=true\n";
    const Case cases[] = {
        {"no entry", "", build_tree, true},
        {"switched off by Hidden", off_hidden, installed, false},
        {"switched off by GNOME", off_gnome, installed, false},
        {"switched off by MATE", off_mate, build_tree, false},
        {"Hidden in another group counts not", off_elsewhere, installed, true},
        {"installed copy's, build tree runs", autostart_entry_text(installed), build_tree, false},
        {"installed copy's, installed copy runs", autostart_entry_text(installed) + "X-Old=1\n", installed, true},
        {"build tree's, installed copy runs", autostart_entry_text(build_tree), installed, true},
        {"another build tree's", autostart_entry_text(other_build), build_tree, true},
        {"a removed program's", autostart_entry_text(gone), build_tree, true},
        {"names no program", "[Desktop Entry]\nName=x\n", build_tree, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no config folder at all; a case with an empty existing text
        // therefore has no entry.
        std::system(("rm -rf '" + dir_ + "/config'").c_str());
        if (!c.existing.empty()) {
            ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "/config/autostart'").c_str()), 0);
            std::ofstream(entry) << c.existing;
        }
        EXPECT_TRUE(register_autostart(c.running));
        const std::string now = read_file(entry);
        // A rewritten entry must match autostart_entry_text exactly, so extra lines such as
        // X-Old=1 are dropped; a kept entry must be unchanged byte for byte.
        if (c.rewritten) EXPECT_EQ(now, autostart_entry_text(c.running));
        else EXPECT_EQ(now, c.existing);
    }
}

TEST_F(TempConfig, PathsWithSpecialCharactersAreQuoted) {
    struct Case { const char* path; const char* exec; const char* try_exec; };
    // Worked cases: % is doubled only in Exec; before $ and " Exec holds two backslashes and
    // TryExec none; the single backslash of back\slash becomes four in Exec and two in TryExec.
    for (Case c : {Case{"/home/a b/Wobbleto_Alpha", "Exec=\"/home/a b/Wobbleto_Alpha\"", "TryExec=/home/a b/Wobbleto_Alpha"},
                   Case{"/x/100%/W", "Exec=\"/x/100%%/W\"", "TryExec=/x/100%/W"},
                   Case{"/x/$HOME/\"q\"", "Exec=\"/x/\\\\$HOME/\\\\\"q\\\\\"\"", "TryExec=/x/$HOME/\"q\""},
                   Case{"/x/back\\slash", "Exec=\"/x/back\\\\\\\\slash\"", "TryExec=/x/back\\\\slash"}}) {
        std::string text = autostart_entry_text(c.path);
        EXPECT_NE(text.find(std::string(c.exec) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(c.try_exec) + "\n"), std::string::npos) << text;
    }
}

// Runs register_autostart in a child process, as an ordinary user even when the test runs
// as root (root writes into read-only folders); the child's exit code is its result.
bool register_autostart_as_user(const std::string& program, std::string* err) {
    // The pipe carries the child's stderr to the parent, so the test can look for the reported
    // reason.
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDERR_FILENO);
        // Groups, then the group id, then the user id: once the user id is no longer root, the
        // group id can no longer be changed.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0))
            _exit(3);
        _exit(register_autostart(program) ? 0 : 1);
    }
    // The parent closes its write end so that the read loop ends once the child exits and its copy
    // closes.
    close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) err->append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "cannot drop to an ordinary user";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(TempConfig, ReadOnlyConfigFolderIsReportedNotFatal) {
    // mkdtemp makes the folder 0700, which would shut the dropped-down user out before the config
    // folder is even reached.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);  // the ordinary user may look inside
    // With config read-only, config/autostart cannot be created, so writing the entry has to fail.
    ASSERT_EQ(mkdir((dir_ + "/config").c_str(), 0555), 0);
    std::string err;
    EXPECT_FALSE(register_autostart_as_user("/opt/vzt/Wobbleto_Alpha", &err));
    EXPECT_NE(err.find("cannot write the autostart entry " + dir_ + "/config/autostart/Wobbleto.desktop"),
              std::string::npos) << err;
    // A writable folder for the same user works, so the refusal above was the folder's.
    ASSERT_EQ(chmod((dir_ + "/config").c_str(), 0777), 0);
    err.clear();
    EXPECT_TRUE(register_autostart_as_user("/opt/vzt/Wobbleto_Alpha", &err)) << err;
}

// Whatever lies in the folder under a guessable name (a link to another file, the entry
// itself made a link) is never written through; the entry is replaced whole, and no
// temporary file stays behind.
TEST_F(TempConfig, PlantedLinksAreNotWrittenThrough) {
    const std::string folder = dir_ + "/config/autostart";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "precious";
    // The temporary name uses this process's pid, which is also register_autostart's, since it
    // runs in this process.
    for (const std::string& name : {std::string("Wobbleto.desktop"), "Wobbleto.desktop.tmp" + std::to_string(getpid())})
        ASSERT_EQ(symlink(victim.c_str(), (folder + "/" + name).c_str()), 0) << name;
    ASSERT_TRUE(register_autostart("/opt/vzt/Wobbleto_Alpha"));
    EXPECT_EQ(read_file(victim), "precious");
    struct stat st {};
    ASSERT_EQ(lstat((folder + "/Wobbleto.desktop").c_str(), &st), 0);
    // lstat looks at the link itself, so a regular file here shows that the planted link was
    // replaced and not followed.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_NE(read_file(folder + "/Wobbleto.desktop").find("Exec=\"/opt/vzt/Wobbleto_Alpha\""), std::string::npos);
    int entries = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 2) << "the entry and the planted link, nothing else";
}

TEST(InstanceLockName, OneLockPerDisplay) {
    // The screen number after the dot is dropped, so ":0" and ":0.1" give one name.
    EXPECT_EQ(instance_lock_name(":0"), "-:0");
    EXPECT_EQ(instance_lock_name(":0.1"), "-:0");
    EXPECT_EQ(instance_lock_name("host:10.0"), "-host:10");
    // Slashes in the display name become underscores, so the name stays one path component.
    EXPECT_EQ(instance_lock_name("/tmp/launch/org:0"), "-_tmp_launch_org:0");
    // An empty display gives the fixed name "-Win9x".
    EXPECT_EQ(instance_lock_name(""), "-Win9x");
}

// Every spelling of the local display 0 is one lock; names that may reach another server
// (over TCP, a forwarded one) stay apart.
TEST(InstanceLockName, LocalSpellingsOfOneDisplayAreOneName) {
    struct Case { const char* display; const char* name; };
    // "localhost:0" and "unixhost:0" keep their host part, because only an empty host, "unix" or a
    // "unix/" or "local/" prefix counts as the local display.
    for (Case c : {Case{":0", "-:0"}, Case{"unix:0", "-:0"}, Case{"unix:0.0", "-:0"}, Case{"unix/:0", "-:0"},
                   Case{"unix/unix:0.1", "-:0"}, Case{"local/myhost:0", "-:0"}, Case{":00", "-:0"},
                   Case{"/tmp/.X11-unix/X0", "-:0"}, Case{":10.2", "-:10"}, Case{"tcp/host:10", "-host:10"},
                   Case{"localhost:0", "-localhost:0"}, Case{"localhost:10.0", "-localhost:10"},
                   Case{"unixhost:0", "-unixhost:0"}}) {
        EXPECT_EQ(instance_lock_name(c.display), c.name) << c.display;
    }
}

TEST(InstanceLock, SecondHolderOnSameDisplayIsRefused) {
    // All of these are held in one process, so a refusal here comes from the lock itself, not from
    // another process.
    InstanceLock first, second, other;
    ASSERT_EQ(first.acquire(":4242"), InstanceLockResult::acquired);
    EXPECT_EQ(second.acquire(":4242.0"), InstanceLockResult::held_elsewhere);
    EXPECT_EQ(other.acquire(":4243"), InstanceLockResult::acquired);
    InstanceLock local_socket;
    // "unix:4242" names the same local display as ":4242" and so meets the lock held by first.
    EXPECT_EQ(local_socket.acquire("unix:4242"), InstanceLockResult::held_elsewhere);
}

// Without a runtime folder the lock lives in a private folder of the user's in the
// temporary folder; whatever another user laid there in advance is not trusted, and a
// lock that cannot be trusted is reported (start-up then refuses to run a second copy).
class LockFallback : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/wobbleto-lock-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
            saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", dir_.c_str(), 1);
        // The private folder the fallback is expected to use: TMPDIR, then wobbleto- and the user
        // id.
        private_ = dir_ + "/wobbleto-" + std::to_string(getuid());
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.empty()) unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_, private_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(LockFallback, PrivateFolderIsMadeClosedAndOwned) {
    InstanceLock lock, second;
    ASSERT_EQ(lock.acquire(":4250"), InstanceLockResult::acquired) << lock.why();
    // The lock file is named after instance_lock_name of the display, inside the private folder.
    EXPECT_EQ(lock.path(), private_ + "/-:4250");
    struct stat st {};
    ASSERT_EQ(lstat(private_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may enter the private folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(second.acquire(":4250"), InstanceLockResult::held_elsewhere);
}

TEST_F(LockFallback, FoldersAndFilesLaidInTheWayAreNotTrusted) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        InstanceLockResult result;
        const char* why;
    };
    const std::string elsewhere = dir_ + "/elsewhere";
    // Only root can chown a folder to another user, so the last case expects different results
    // with and without root.
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"a link to a folder", [&] { mkdir(elsewhere.c_str(), 0700); symlink(elsewhere.c_str(), private_.c_str()); },
         InstanceLockResult::unavailable, "not a folder of its own"},
        {"a plain file", [&] { std::ofstream(private_) << "x"; }, InstanceLockResult::unavailable, "not a folder"},
        {"a folder open to all", [&] { mkdir(private_.c_str(), 0777); chmod(private_.c_str(), 0777); },
         InstanceLockResult::acquired, ""},
        {"a linked lock file",
         [&] {
             mkdir(private_.c_str(), 0700);
             std::ofstream(elsewhere + "-file") << "x";
             symlink((elsewhere + "-file").c_str(), (private_ + "/-:4251").c_str());
         },
         InstanceLockResult::unavailable, "cannot open the instance lock"},
        // Only root can give a folder to another user; CI runs the tests as root.
        {"another user's folder",
         [&] {
             mkdir(private_.c_str(), 0700);
             if (root) {
                 // 65534 is used as an id other than the test user's own.
                 EXPECT_EQ(chown(private_.c_str(), 65534, 65534), 0);
             }
         },
         root ? InstanceLockResult::unavailable : InstanceLockResult::acquired, root ? "belongs to another user" : ""},
    };
    for (const Case& c : cases) {
        // Each case starts without the private folder and without the link targets of earlier
        // cases.
        std::system(("rm -rf '" + private_ + "' '" + elsewhere + "' '" + elsewhere + "-file'").c_str());
        c.prepare();
        InstanceLock lock;
        EXPECT_EQ(lock.acquire(":4251"), c.result) << c.what << ": " << lock.why();
        // In the acquired cases why is "", which find always locates, so this checks only the
        // refusal reasons.
        EXPECT_NE(lock.why().find(c.why), std::string::npos) << c.what << ": " << lock.why();
        if (c.result == InstanceLockResult::acquired) {
            struct stat st {};
            ASSERT_EQ(stat(private_.c_str(), &st), 0);
            // A folder left open to all is accepted only after acquire narrows it back to 0700.
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        }
    }
}

TEST_F(LockFallback, RuntimeFolderOfAnotherUserIsNotUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    const std::string runtime = dir_ + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    // The runtime folder belongs to another user, so the lock must skip it and fall back to the
    // private folder.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    InstanceLock lock;
    ASSERT_EQ(lock.acquire(":4252"), InstanceLockResult::acquired) << lock.why();
    EXPECT_EQ(lock.path(), private_ + "/-:4252");
}

}  // namespace

/*
 * Runs the uninstaller's steps against real files in scratch folders under /tmp: deleting trees
 * and files and reporting what was left, parsing the uninstall record, looking up package
 * ownership, recognising autostart entries, and ending running copies of the program. The Scratch
 * fixture creates a fresh folder for each test and removes it afterwards, restoring permissions
 * first. When the tests run as root, the permission tests hand the folder to uid and gid 65534.
 * They then run the code under test in a forked child with that identity, which sends its report
 * text back through a pipe.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "framework/system/autostart.h"
#include "uninstaller/autostart_entry.h"
#include "uninstaller/delete_tree.h"
#include "uninstaller/package_owner.h"
#include "uninstaller/running_copies.h"
#include "uninstaller/uninstall_record.h"

namespace {

// Used as both the uid and the gid of the unprivileged user. give_to_plain_user's chown command
// repeats the number.
constexpr uid_t kNobody = 65534;

// lstat does not follow links, so a link counts as existing even when it dangles. This lets the
// tests check that the link itself is gone.
bool exists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the next step.
void write(const std::string& p, const std::string& text = "x") { std::ofstream(p) << text; }

// Returns an empty string when the file cannot be opened.
std::string read(const std::string& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the template must be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/wobbleto-uninstall-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        chmod(dir_.c_str(), 0755);
    }
    void TearDown() override {
        // The u+rwx pass comes first so that folders a test left at 0000 or 0555 can be listed and
        // emptied. Errors are discarded because the folder may already be partly gone.
        std::system(("chmod -R u+rwx '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'").c_str());
    }
    std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
    void mkdirs(std::initializer_list<const char*> rels) {
        // An ASSERT inside a helper returns only from the helper, so the calling test keeps
        // running after a failed mkdir.
        for (const char* r : rels) ASSERT_EQ(mkdir(path(r).c_str(), 0755), 0) << r;
    }
    // Hands the scratch folder to the unprivileged user when the test runs as root, where
    // permissions would not stop anything.
    void give_to_plain_user() {
        // Only root changes the owner. Any other user already owns everything it created here.
        if (geteuid() == 0) std::system(("chown -R 65534:65534 '" + dir_ + "'").c_str());
    }
    // Runs body as that user (in a child when root); its output comes back through *out.
    bool as_plain_user(const std::function<bool(std::string*)>& body, std::string* out = nullptr) {
        std::string ignored;
        // Lets callers that do not need the text omit out.
        if (!out) out = &ignored;
        // Without root there is no one to switch to, so the body runs in this process as the
        // current user.
        if (geteuid() != 0) return body(out);
        int fds[2];
        // The pipe carries the body's text from the child back to the parent.
        if (pipe(fds) != 0) return false;
        pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            // Order matters: supplementary groups and the gid must be dropped while still root,
            // because once the uid is dropped the process may no longer change them. Exit code 2
            // marks a failed drop.
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(2);
            std::string text;
            bool ok = body(&text);
            ssize_t written = ::write(fds[1], text.data(), text.size());
            // Exits 0 only if the body succeeded and all of its text was written. _exit skips
            // atexit handlers and stdio flushing, so the child does not repeat the parent's
            // buffered output.
            _exit(ok && written == static_cast<ssize_t>(text.size()) ? 0 : 1);
        }
        // The parent closes its write end, so read returns 0 once the child's end closes.
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<std::size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A child killed by a signal, or one exiting with any non-zero code, counts as failure.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string dir_;
};

TEST_F(Scratch, TreeGoesButDotNamesStayWithTheirFoldersAndSiblingsGoOn) {
    // Directory order is the file system's: five kept folders among five plain entries on one
    // level, so some plain entry follows a kept one in any order but a 1-in-252 one.
    mkdirs({"tree", "tree/z", "tree/z/deep", "tree/.hidden_dir"});
    // Each keepN folder holds a dot file and a plain file; each plain_dirN folder holds only a
    // plain file.
    for (int i = 0; i < 5; ++i) {
        mkdirs({("tree/keep" + std::to_string(i)).c_str(), ("tree/plain_dir" + std::to_string(i)).c_str()});
        write(path("tree/keep" + std::to_string(i) + "/.dot"));
        write(path("tree/keep" + std::to_string(i) + "/x"));
        write(path("tree/plain_dir" + std::to_string(i) + "/y"));
    }
    for (const char* f : {"tree/file", "tree/z/deep/w", "tree/.hidden_dir/q"}) write(path(f));
    RemovalReport report;
    delete_tree(dir_, path("tree"), report);
    // The report is complete even though the tree stays: folders kept for their dot-named entries
    // are not failures.
    EXPECT_TRUE(report.complete()) << report.left_text();
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(exists(path("tree/plain_dir" + std::to_string(i))));
        EXPECT_FALSE(exists(path("tree/keep" + std::to_string(i) + "/x")));
        EXPECT_TRUE(exists(path("tree/keep" + std::to_string(i) + "/.dot")));
    }
    // tree/z holds nothing dot-named at any depth, so it goes entirely.
    for (const char* gone : {"tree/file", "tree/z"}) EXPECT_FALSE(exists(path(gone))) << gone;
    // A dot-named folder stays together with its contents.
    EXPECT_TRUE(exists(path("tree/.hidden_dir/q")));
    // The test expects the kept list to name only folders left standing, not the dot-named entries
    // themselves.
    EXPECT_EQ(report.kept.size(), 6u);  // the five folders and the tree itself
}

TEST_F(Scratch, MissingTreeAndFileAreNotFailures) {
    RemovalReport report;
    // Missing paths, including a file under a missing folder, leave the report complete.
    delete_tree(dir_, path("none"), report);
    delete_file(dir_, path("none/either"), report);
    delete_file(dir_, path("nofile"), report);
    EXPECT_TRUE(report.complete()) << report.left_text();
}

TEST_F(Scratch, LinksGoAsLinksAndTheirTargetsStay) {
    mkdirs({"outside", "outside/folder", "tree", "tree/sub"});
    write(path("outside/file"), "precious");
    write(path("outside/folder/inner"), "precious");
    ASSERT_EQ(symlink(path("outside/file").c_str(), path("tree/to_file").c_str()), 0);
    ASSERT_EQ(symlink(path("outside/folder").c_str(), path("tree/sub/to_folder").c_str()), 0);
    // A relative link that resolves outside the tree. It is removed as a link, and its target is
    // untouched.
    ASSERT_EQ(symlink("../../outside", path("tree/sub/relative").c_str()), 0);
    ASSERT_EQ(symlink(path("nowhere").c_str(), path("tree/dangling").c_str()), 0);
    // A single link passed to delete_file goes, and the file it points to stays.
    ASSERT_EQ(symlink(path("outside/file").c_str(), path("single_link").c_str()), 0);
    RemovalReport report;
    delete_tree(dir_, path("tree"), report);
    delete_file(dir_, path("single_link"), report);
    EXPECT_TRUE(report.complete()) << report.left_text();
    EXPECT_FALSE(exists(path("tree")));
    EXPECT_FALSE(exists(path("single_link")));
    EXPECT_EQ(read(path("outside/file")), "precious");
    EXPECT_EQ(read(path("outside/folder/inner")), "precious");
}

TEST_F(Scratch, TreeThatIsALinkGoesAsALink) {
    mkdirs({"real"});
    write(path("real/data"));
    // The tree path is itself a link: only the link is removed, not the folder it names.
    ASSERT_EQ(symlink(path("real").c_str(), path("linked_tree").c_str()), 0);
    RemovalReport report;
    delete_tree(dir_, path("linked_tree"), report);
    EXPECT_TRUE(report.complete());
    EXPECT_FALSE(exists(path("linked_tree")));
    EXPECT_TRUE(exists(path("real/data")));
}

// A folder of the root replaced by a link (absolute or relative) to a folder outside it:
// nothing is removed through the link, and every path under it is reported by name.
TEST_F(Scratch, NothingIsRemovedThroughALinkOnTheWayFromTheRoot) {
    mkdirs({"root", "root/share", "root/share/own", "outside", "outside/tree", "outside/empty"});
    write(path("outside/file"), "precious");
    write(path("outside/tree/inner"), "precious");
    write(path("root/share/own/file"));
    // An absolute link that replaces a folder under the root. The next line adds a relative one
    // two levels further down.
    ASSERT_EQ(symlink(path("outside").c_str(), path("root/share/linked").c_str()), 0);
    ASSERT_EQ(symlink("../../outside", path("root/share/own/relative").c_str()), 0);
    const std::string root = path("root");
    const struct {
        const char* what;
        std::function<void(RemovalReport&)> remove;
        std::string entry, link;  // the entry reported and the link named in its reason
    } cases[] = {
        {"file", [&](RemovalReport& r) { delete_file(root, path("root/share/linked/file"), r); },
         path("root/share/linked/file"), path("root/share/linked")},
        {"tree", [&](RemovalReport& r) { delete_tree(root, path("root/share/linked/tree"), r); },
         path("root/share/linked/tree"), path("root/share/linked")},
        {"relative link", [&](RemovalReport& r) { delete_file(root, path("root/share/own/relative/file"), r); },
         path("root/share/own/relative/file"), path("root/share/own/relative")},
        {"deeper", [&](RemovalReport& r) { delete_tree(root, path("root/share/linked/tree/inner"), r); },
         path("root/share/linked/tree/inner"), path("root/share/linked")},
    };
    // Each attempt must leave exactly one entry: the requested path. Its reason names the link met
    // on the way down from the root, even when that link is several levels above, as in "deeper".
    for (const auto& c : cases) {
        RemovalReport report;
        c.remove(report);
        ASSERT_EQ(report.left.size(), 1u) << c.what;
        EXPECT_EQ(report.left[0].path, c.entry) << c.what;
        EXPECT_EQ(report.left[0].reason, c.link + " is a link, which is not followed") << c.what;
    }
    // Returns nothing to check here; the check that outside/empty survived comes below.
    remove_folder_if_empty(root, path("root/share/linked/empty"));
    // Outside the root altogether: not removed either.
    RemovalReport outside;
    delete_file(root, path("outside/file"), outside);
    // A path outside the root is not removed, and the report is not complete.
    EXPECT_FALSE(outside.complete());

    EXPECT_EQ(read(path("outside/file")), "precious");
    EXPECT_EQ(read(path("outside/tree/inner")), "precious");
    EXPECT_TRUE(exists(path("outside/empty")));
    EXPECT_TRUE(exists(path("root/share/linked")));

    // What is reached without a link still goes, and the root's own path may pass a link
    // (the user's layout); a path missing on the way is nothing to remove.
    ASSERT_EQ(symlink(root.c_str(), path("linked_root").c_str()), 0);
    RemovalReport report;
    // The root is given through a link. Links above the root are allowed, and the file under it
    // still goes.
    delete_file(path("linked_root"), path("linked_root/share/own/file"), report);
    // A folder missing on the way means there is nothing to remove, not a failure.
    delete_file(root, path("root/share/none/file"), report);
    delete_tree(root, path("root/share/own"), report);
    EXPECT_TRUE(report.complete()) << report.left_text();
    EXPECT_FALSE(exists(path("root/share/own")));
}

TEST_F(Scratch, OwnReadOnlyFoldersAreMadeWritable) {
    mkdirs({"tree", "tree/ro", "tree/ro/inner", "tree/locked"});
    write(path("tree/ro/f"));
    write(path("tree/ro/inner/g"));
    write(path("tree/locked/h"));
    give_to_plain_user();
    // A read-only file alone does not block unlinking; the read-only folders do, until their owner
    // adds write permission.
    chmod(path("tree/ro/f").c_str(), 0444);
    chmod(path("tree/ro/inner").c_str(), 0555);
    chmod(path("tree/ro").c_str(), 0555);
    // Mode 0000 means the folder cannot even be listed until its owner restores access.
    chmod(path("tree/locked").c_str(), 0000);  // not even listable until made accessible
    const std::string tree = path("tree");
    std::string left;
    // The body runs as the tree's owner, who may change the modes back.
    EXPECT_TRUE(as_plain_user(
        [&](std::string* out) {
            RemovalReport report;
            delete_tree(dir_, tree, report);
            *out = report.left_text();
            return report.complete();
        },
        &left))
        << left;
    EXPECT_FALSE(exists(tree));
}

TEST_F(Scratch, UndeletableFileIsReportedWithItsReasonAndTheRestGoes) {
    // Only root can hand a folder inside the user's tree to another owner.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder that the removing user does not own";
    mkdirs({"tree", "tree/a", "tree/stuck", "tree/z"});
    for (const char* f : {"tree/a/1", "tree/stuck/file", "tree/z/2", "tree/3"}) write(path(f));
    give_to_plain_user();
    // Root's folder inside the user's tree: its file cannot go, and the folder is not the user's to open up.
    ASSERT_EQ(chown(path("tree/stuck").c_str(), 0, 0), 0);
    const std::string tree = path("tree");
    std::string left;
    EXPECT_TRUE(as_plain_user(
        [&](std::string* out) {
            RemovalReport report;
            delete_tree(dir_, tree, report);
            *out = report.left_text();
            // Returns true when the report is incomplete, so the EXPECT_TRUE passes only if the
            // expected failure happened.
            return !report.complete();
        },
        &left));
    // Exactly one line: the path, ": ", the system's text for EACCES and a newline. The folder
    // that stays because it still holds the file adds no line.
    EXPECT_EQ(left, path("tree/stuck/file") + ": Permission denied\n");
    for (const char* gone : {"tree/a", "tree/z", "tree/3"}) EXPECT_FALSE(exists(path(gone))) << gone;
    EXPECT_TRUE(exists(path("tree/stuck/file")));
}

TEST(RemovalReport, LongListsAreCutWithACount) {
    RemovalReport many;
    for (int i = 0; i < 5; ++i) many.left.push_back({"/f" + std::to_string(i), "Permission denied"});
    // With a limit of 3 and 5 entries, the first three are listed, then "... and 2 more". A limit
    // equal to the count matches the default text, with no cut.
    EXPECT_EQ(many.left_text(3), "/f0: Permission denied\n/f1: Permission denied\n/f2: Permission denied\n... and 2 more\n");
    EXPECT_EQ(many.left_text(5), many.left_text());
}

TEST_F(Scratch, TreesDeeperThanAnyPathLimitGo) {
    const std::string name(200, 'd');
    // The tree is built with mkdirat and openat through open folder descriptors, because its full
    // path grows past PATH_MAX and plain mkdir would reject it.
    int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, "deep", 0755), 0);
    int level = openat(fd, "deep", O_RDONLY | O_DIRECTORY);
    close(fd);
    for (int i = 0; i < 40; ++i) {  // 40 x 201 characters: twice PATH_MAX
        ASSERT_EQ(mkdirat(level, name.c_str(), 0755), 0);
        int next = openat(level, name.c_str(), O_RDONLY | O_DIRECTORY);
        // The previous level is closed after the next is opened, so only one descriptor per level
        // is open at a time.
        close(level);
        level = next;
        ASSERT_GE(level, 0);
    }
    int file = openat(level, "bottom", O_CREAT | O_WRONLY, 0644);
    close(file);
    close(level);
    RemovalReport report;
    // delete_tree is given only the short path and must reach the bottom without forming the whole
    // path.
    delete_tree(dir_, path("deep"), report);
    EXPECT_TRUE(report.complete()) << report.left_text();
    EXPECT_FALSE(exists(path("deep")));
}

TEST(UninstallRecord, ValidRecordAndEveryWayOfForgingIt) {
    // The first line and the required keys of a valid record. Each forged case below changes or
    // adds one thing.
    const std::string head = "Vonzi_Wobbleto_Alpha\nprefix=/p\nfolder=/p/share/vzt/Wobbleto_Alpha\n"
                             "program=/p/bin/Wobbleto_Alpha\nmenu_entry=/p/share/applications/Wobbleto_Alpha.desktop\n"
                             "program_folder=/p/share/applications/VonziRovazarToys/Wobbleto_Alpha\n";
    UninstallRecord r;
    // parse_uninstall_record returns an empty string on success and error text otherwise.
    ASSERT_EQ(parse_uninstall_record(head + "desktop_link=/h/Desktop/Wobbleto_Alpha.desktop\nfile=/p/bin/Wobbleto_Alpha\n"
                                            "file=/p/share/vzt/Wobbleto_Alpha/sub dir/x y.png\n",
                                     &r),
              "");
    EXPECT_EQ(r.prefix, "/p");
    EXPECT_EQ(r.desktop_link, "/h/Desktop/Wobbleto_Alpha.desktop");
    ASSERT_EQ(r.files.size(), 2u);
    // Spaces inside a path are kept as they are.
    EXPECT_EQ(r.files[1], "/p/share/vzt/Wobbleto_Alpha/sub dir/x y.png");

    struct Case { const char* what; std::string text; };
    // In these cases, "/pp/x" shares text with "/p" without being under it, so the prefix must
    // match by whole components. The prefix itself is not a valid file.
    const Case forged[] = {
        {"empty", ""},
        {"wrong first line", "Wobbleto\n" + head.substr(head.find('\n') + 1)},
        {"file outside the prefix", head + "file=/etc/passwd\n"},
        {"file climbing out", head + "file=/p/../etc/passwd\n"},
        {"file that is the prefix", head + "file=/p\n"},
        {"prefix-like sibling", head + "file=/pp/x\n"},
        {"relative path", head + "file=p/x\n"},
        {"dot component", head + "file=/p/./x\n"},
        {"double slash", head + "file=/p//x\n"},
        {"folder elsewhere", "Vonzi_Wobbleto_Alpha\nprefix=/p\nfolder=/home\nprogram=/p/bin/Wobbleto_Alpha\n"
                             "menu_entry=/p/share/applications/Wobbleto_Alpha.desktop\n"
                             "program_folder=/p/share/applications/VonziRovazarToys/Wobbleto_Alpha\n"},
        {"program folder elsewhere", "Vonzi_Wobbleto_Alpha\nprefix=/p\nfolder=/p/share/vzt/Wobbleto_Alpha\n"
                                     "program=/p/bin/Wobbleto_Alpha\nmenu_entry=/p/share/applications/Wobbleto_Alpha.desktop\n"
                                     "program_folder=/p/share/applications\n"},
        {"missing program folder", head.substr(0, head.find("program_folder"))},
        {"key twice", head + "prefix=/q\n"},
        {"unknown key", head + "tree=/p/x\n"},
        {"desktop link of another name", head + "desktop_link=/h/Desktop/notes.txt\n"},
        {"line without a key", head + "/p/x\n"},
    };
    for (const Case& c : forged) {
        UninstallRecord out;
        EXPECT_NE(parse_uninstall_record(c.text, &out), "") << c.what;
        // A rejected record must leave the output's prefix empty.
        EXPECT_TRUE(out.prefix.empty()) << c.what;
    }
}

TEST(UninstallRecord, LiesBesideTheInstallationFolder) {
    // The record sits beside the installation folder, in the same parent, under the name
    // Vonzi_Wobbleto_Alpha.
    EXPECT_EQ(record_path_for_folder("/usr/share/vzt/Wobbleto_Alpha"), "/usr/share/vzt/Vonzi_Wobbleto_Alpha");
}

TEST_F(Scratch, PackageFileListsOfAnyArchitectureCount) {
    // The list is named for the package plus an architecture suffix after ':'. wobbleto-extra is
    // another package, so its list does not count.
    write(path("wobbleto:amd64.list"), "/.\n/usr\n/usr/share/vzt/Wobbleto_Alpha/uninstaller\n");
    write(path("wobbleto-extra.list"), "/opt/x/uninstaller\n");
    write(path("other.list"), "/srv/uninstaller\n");
    EXPECT_TRUE(installed_by_package("/usr/share/vzt/Wobbleto_Alpha/uninstaller", dir_));
    // Only exact lines count: a parent of a listed path is not listed.
    EXPECT_FALSE(installed_by_package("/usr/share/vzt/Wobbleto_Alpha", dir_));
    EXPECT_FALSE(installed_by_package("/opt/x/uninstaller", dir_));
    EXPECT_FALSE(installed_by_package("/srv/uninstaller", dir_));
    // A missing list folder means no package owns the path.
    EXPECT_FALSE(installed_by_package("/usr/share/vzt/Wobbleto_Alpha/uninstaller", path("no-dpkg")));
}

TEST(AutostartEntry, RecognisesWhatTheProgramWritesForItsOwnPathOnly) {
    // The paths contain a space, a percent sign, a dollar sign, double quotes and a backslash,
    // which the entry's text must carry without losing the path.
    for (const char* program : {"/home/u/.local/bin/Wobbleto_Alpha", "/home/a b/100%/Wobbleto_Alpha",
                                "/x/$HOME/\"q\"/back\\slash/Wobbleto_Alpha"}) {
        std::string text = autostart_entry_text(program);
        // The second argument lists candidate program paths, and a match with any one of them
        // counts.
        EXPECT_TRUE(entry_starts_program(text, {"/elsewhere", program})) << text;
        // A path that only extends the program's path does not match, so the whole path is
        // compared.
        EXPECT_FALSE(entry_starts_program(text, {std::string(program) + "2"})) << text;
        // Entries written before TryExec existed are recognised by their Exec line.
        std::string old;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, 8, "TryExec=") != 0) old += line + "\n";
        EXPECT_TRUE(entry_starts_program(old, {program})) << old;
    }
    EXPECT_FALSE(entry_starts_program("", {"/usr/bin/Wobbleto_Alpha"}));
}

TEST_F(Scratch, RunningCopiesOfTheProgramAreEndedAndStubbornOnesReported) {
    // A copy of sleep stands in for the program: found by its file, not its name. Nothing
    // here forks after exec, so no short-lived child shares the program's file.
    const std::string program = path("Wobbleto_Alpha");
    ASSERT_EQ(std::system(("cp /bin/sleep '" + program + "'").c_str()), 0);
    auto start = [&](const std::string& file, bool ignore_term) {
        pid_t p = fork();
        if (p == 0) {
            // An ignored SIGTERM survives exec, so this copy does not end when asked.
            if (ignore_term) signal(SIGTERM, SIG_IGN);  // kept across exec
            // All three use the same argv[0], including the unrelated sleep, so a lookup by name
            // would wrongly find it too.
            execl(file.c_str(), "Wobbleto_Alpha", "30", static_cast<char*>(nullptr));
            // Exit code 127 marks a failed exec, and no test code runs in the child.
            _exit(127);
        }
        return p;
    };
    pid_t polite = start(program, false);
    pid_t stubborn = start(program, true);
    pid_t unrelated = start("/bin/sleep", false);
    // Gives the children time to exec, so that their executable is the copied file.
    usleep(200000);
    // Only processes running the copied file match; the unrelated /bin/sleep must not.
    std::vector<int> found = processes_running(program);
    std::sort(found.begin(), found.end());
    std::vector<int> expected = {polite, stubborn};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    int ticks = 0;
    std::vector<int> survivors = end_processes(found, 0.3, [&] { ++ticks; });
    // The copy that ignores SIGTERM is still running when end_processes returns, and it is
    // returned as a survivor.
    EXPECT_EQ(survivors, std::vector<int>{stubborn});
    // The callback ran at least once while end_processes waited.
    EXPECT_GT(ticks, 0);
    for (pid_t p : {polite, stubborn, unrelated}) {
        // Kills and reaps every child, the survivor included, so none outlives the test.
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
}

}  // namespace

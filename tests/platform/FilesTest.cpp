/*
 * Tests the platform file layer, where backslash or slash paths with case-blind names resolve
 * under the process root from TempRoot. It covers folder search with wildcard masks, file times in
 * 100 ns units offset by FILE_TIME_UNIX_EPOCH, the open rules of FileHandle, whole-file saves, and
 * create, move and delete. The helpers write fixtures straight to the real file system and collect
 * what FileFinder's first and next calls yield. All tests share one root, so some clear their
 * folder first so that a rerun can create its fixtures again. Each last_error check comes right
 * after the call that set it.
 */
#include "plat/Files.h"

#include "plat/Errors.h"
#include "plat/Paths.h"
#include "EndsInTime.h"
#include "TempRoot.h"
#include "plat/Text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

using namespace plat;
using testing_support::process_root;

namespace {

// Parent folders are made first, so a fixture may name a nested path. ASSERT_NE in a void helper
// returns from the helper only, not from the test.
void write(const std::string& relative, const std::string& bytes) {
    std::string path = process_root() + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Names come in the order FileFinder yields them. When first finds nothing the loop never runs and
// the vector stays empty.
std::vector<std::wstring> list(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    FileFinder finder;
    FindData data;
    for (bool more = finder.first(pattern, data); more; more = finder.next(data))
        names.push_back(data.name);
    return names;
}

} // namespace

// A trailing ".*" may also match no dot at all, as "README" and "name" show. '?' takes exactly one
// character. A match must cover the whole name, so "skin.bak" fails "*.skin".
TEST(Masks, WildcardsIgnoreCase) {
    EXPECT_TRUE(mask_matches(L"*.*", L"README"));
    EXPECT_TRUE(mask_matches(L"*.*", L"a.b.c"));
    EXPECT_TRUE(mask_matches(L"*", L".hidden"));
    EXPECT_TRUE(mask_matches(L"*.skin", L"Default.SKIN"));
    EXPECT_FALSE(mask_matches(L"*.skin", L"Default.skin.bak"));
    EXPECT_TRUE(mask_matches(L"a?c", L"ABC"));
    EXPECT_FALSE(mask_matches(L"a?c", L"ac"));
    EXPECT_TRUE(mask_matches(L"a*b*c", L"a__b__b__c"));
    EXPECT_TRUE(mask_matches(L"name.*", L"name"));
    EXPECT_TRUE(mask_matches(L"Alarms.ini", L"alarms.INI"));
    EXPECT_FALSE(mask_matches(L"alarms.ini", L"alarms.ini2"));
}

// The folder Sub.mp3 matches like a file. The order A, b, c, Sub shows a case-blind sort. "*.*" on
// /SONGS counts 5, the four .mp3 entries plus notes.txt, with no "." or "..".
TEST(FolderSearch, SortedIgnoringCaseWithoutDotEntries) {
    write("songs/b.mp3", "bb");
    write("songs/A.mp3", "a");
    write("songs/c.MP3", "");
    write("songs/notes.txt", "");
    std::filesystem::create_directories(process_root() + "/songs/Sub.mp3");
    EXPECT_EQ(list(L"\\songs\\*.mp3"), (std::vector<std::wstring>{L"A.mp3", L"b.mp3", L"c.MP3", L"Sub.mp3"}));
    EXPECT_EQ(list(L"/SONGS/*.*").size(), 5u);

    FileFinder finder;
    FindData data;
    // A pattern without wildcards finds the one entry. B.MP3 returns the name as stored on disk,
    // b.mp3, with its 2 bytes, and next then fails with ERROR_NO_MORE_FILES.
    ASSERT_TRUE(finder.first(L"\\songs\\Sub.mp3", data));
    EXPECT_EQ(data.attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(finder.first(L"\\songs\\B.MP3", data));
    EXPECT_EQ(data.name, L"b.mp3");
    EXPECT_EQ(data.size, 2u);
    EXPECT_EQ(data.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(finder.next(data));
    EXPECT_EQ(last_error(), ERROR_NO_MORE_FILES);
}

// An empty folder that exists gives ERROR_FILE_NOT_FOUND, while a missing folder gives
// ERROR_PATH_NOT_FOUND.
TEST(FolderSearch, NoMatchAndNoFolder) {
    std::filesystem::create_directories(process_root() + "/empty");
    FileFinder finder;
    FindData data;
    EXPECT_FALSE(finder.first(L"\\empty\\*.*", data));
    EXPECT_EQ(last_error(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(finder.first(L"\\missing\\*.*", data));
    EXPECT_EQ(last_error(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(finder.first(L"\\empty\\", data));
}

// up ("..") and top (absolute path) both lead back to the tree, and dangling leads nowhere, so all
// three are left out. Only side, leading outside the tree, is listed.
TEST(FolderSearch, LinksBackUpTheTreeAreLeftOut) {
    write("tree/a/file.txt", "x");
    write("elsewhere/other.txt", "x");
    std::string tree = process_root() + "/tree";
    ASSERT_EQ(symlink("..", (tree + "/a/up").c_str()), 0);
    ASSERT_EQ(symlink(tree.c_str(), (tree + "/a/top").c_str()), 0);
    ASSERT_EQ(symlink((process_root() + "/elsewhere").c_str(), (tree + "/a/side").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (tree + "/a/dangling").c_str()), 0);
    EXPECT_EQ(list(L"\\tree\\a\\*"), (std::vector<std::wstring>{L"file.txt", L"side"}));
}

TEST(FileTimes, UniversalFromTheFileSystem) {
    write("t.txt", "x");
    // 2020-01-01 00:00:00 UTC.
    struct timespec times[2] = {{1577836800, 0}, {1577836800, 5000000}};
    // The modification time is 5,000,000 ns past the second, which is 50,000 units of 100 ns. That
    // is the +50000 in the expected value.
    ASSERT_EQ(utimensat(AT_FDCWD, (process_root() + "/t.txt").c_str(), times, 0), 0);
    FileFinder finder;
    FindData data;
    ASSERT_TRUE(finder.first(L"\\t.txt", data));
    EXPECT_EQ(data.last_write_time, 1577836800ull * 10000000 + 50000 + FILE_TIME_UNIX_EPOCH);
    // The creation time is only checked to be nonzero.
    EXPECT_NE(data.creation_time, 0u);
}

TEST(FileTimes, LocalFollowsTheTimeZone) {
    const char* old = getenv("TZ");
    std::string saved = old ? old : "";
    // In POSIX TZ syntax the sign is reversed, so "UTC-2" is two hours east. Local time is
    // therefore universal plus 2 × 3600 × 10^7 = 72,000,000,000 units.
    setenv("TZ", "UTC-2", 1);  // two hours east
    tzset();
    uint64_t universal = 1577836800ull * 10000000 + FILE_TIME_UNIX_EPOCH;
    EXPECT_EQ(file_time_to_local(universal), universal + 2ull * 3600 * 10000000);
    // The old zone is put back and tzset runs again, so later tests in the process see the
    // original time zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A failed open must leave the handle closed, whether the path is a folder or is missing.
TEST(FileHandle, RefusesFoldersAndMissingFiles) {
    std::filesystem::create_directories(process_root() + "/folder");
    FileHandle file;
    EXPECT_FALSE(file.open(L"\\folder", OpenMode::read_existing));
    EXPECT_EQ(last_error(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(file.open(L"\\missing.txt", OpenMode::read_existing));
    EXPECT_EQ(last_error(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(file.is_open());
}

// What a user may put in place of a file never blocks an open or a read: a FIFO, a device and a
// socket are refused at once (ERROR_NOT_SUPPORTED) in every mode, as folders are.
TEST(FileHandle, RefusesAtOnceWhatIsNoRegularFile) {
    const std::string fifo = process_root() + "/fifo.ini", socket_path = process_root() + "/socket.ini";
    // mkfifo, the symlink and bind all fail when the name already exists, so leftovers from an
    // earlier run are removed first.
    for (const char* name : {"/fifo.ini", "/device.ini", "/socket.ini"})
        std::filesystem::remove(process_root() + name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // device.ini is a link to /dev/zero, so the refusal also covers a device reached through a
    // link.
    std::filesystem::create_symlink("/dev/zero", process_root() + "/device.ini");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating zero. The address is zero-initialised, so
    // copy needs no terminator of its own.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Each of the three names is tried in all five open modes and with read_file. The whole body
    // must end in time, and the FIFO path is passed to ends_in_time.
    EXPECT_TRUE(testing_support::ends_in_time(
        [] {
            for (const wchar_t* name : {L"\\fifo.ini", L"\\device.ini", L"\\socket.ini"}) {
                for (OpenMode mode : {OpenMode::read_existing, OpenMode::read_write, OpenMode::write_append,
                                      OpenMode::write_truncate, OpenMode::append_each_write}) {
                    FileHandle file;
                    EXPECT_FALSE(file.open(name, mode)) << to_utf8(name) << " " << int(mode);
                    EXPECT_EQ(last_error(), ERROR_NOT_SUPPORTED) << to_utf8(name) << " " << int(mode);
                }
                std::string bytes;
                EXPECT_FALSE(read_file(name, bytes));
            }
        },
        fifo));
    close(listener);
}

TEST(FileHandle, OpensCloseOnExec) {
    FileHandle file;
    ASSERT_TRUE(file.open(L"\\new.bin", OpenMode::write_truncate));
    int found = 0;
    // Each entry of /proc/self/fd is a link named by its descriptor number. Exactly one must lead
    // to new.bin, and that descriptor must carry FD_CLOEXEC.
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.filename() == "new.bin") {
            ++found;
            EXPECT_TRUE(fcntl(std::stoi(entry.path().filename().string()), F_GETFD) & FD_CLOEXEC);
        }
    }
    EXPECT_EQ(found, 1);
}

TEST(WholeFiles, AtomicReplaceKeepsNoTemporary) {
    std::filesystem::create_directories(process_root() + "/atomic");
    ASSERT_TRUE(write_file_atomically(L"\\atomic\\settings.ini", "first"));
    // The upper-case name must replace the same file. One entry left in the folder afterwards
    // means no second file and no temporary file.
    ASSERT_TRUE(write_file_atomically(L"\\atomic\\SETTINGS.INI", "second"));
    std::string bytes;
    ASSERT_TRUE(read_file(L"\\atomic\\settings.ini", bytes));
    EXPECT_EQ(bytes, "second");
    size_t entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(process_root() + "/atomic")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    EXPECT_FALSE(write_file_atomically(L"\\no\\such\\folder.ini", "x"));
    // bytes held "second" before this read, so the failed read must also clear it.
    EXPECT_FALSE(read_file(L"\\no.ini", bytes));
    EXPECT_TRUE(bytes.empty());
}

// Two threads saving one file at once must each write a whole file of their own: a shared
// temporary name would mix their bytes or lose one rename.
TEST(WholeFiles, ThreadsSavingOneFileNeverMixTheirBytes) {
    std::filesystem::create_directories(process_root() + "/threads");
    // Each buffer is 1 MiB of a single letter, so a mixed file would contain both letters. Each
    // thread saves 40 times.
    const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    std::atomic<int> failures{0};
    auto saver = [&](const std::string& bytes) {
        for (int i = 0; i < 40; ++i)
            if (!write_file_atomically(L"\\threads\\state.ini", bytes))
                ++failures;
    };
    std::thread first(saver, std::cref(a)), second(saver, std::cref(b));
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    std::string bytes;
    ASSERT_TRUE(read_file(L"\\threads\\state.ini", bytes));
    EXPECT_TRUE(bytes == a || bytes == b);
    size_t entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(process_root() + "/threads")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

// A file kept elsewhere (in a synced folder) behind a symbolic link: a save replaces the file the
// links lead to and the links stay. Links that go round are refused and left as they are.
TEST(WholeFiles, SaveThroughSymbolicLinksReplacesTheFileTheyLeadTo) {
    namespace fs = std::filesystem;
    const std::string app = process_root() + "/linked/app", synced = process_root() + "/linked/synced";
    // The folder is cleared first, because rerunning create_symlink on an existing link would
    // fail.
    fs::remove_all(process_root() + "/linked");
    write("linked/app/.keep", "");
    write("linked/synced/alarms.ini", "old");
    // A relative link to an absolute one.
    fs::create_symlink(synced + "/alarms.ini", synced + "/current.ini");
    fs::create_symlink("../synced/current.ini", app + "/alarms.ini");
    ASSERT_TRUE(write_file_atomically(L"\\linked\\app\\alarms.ini", "new"));
    EXPECT_TRUE(is_symbolic_link(L"\\linked\\app\\alarms.ini"));
    EXPECT_TRUE(fs::is_symlink(synced + "/current.ini"));
    std::string bytes;
    EXPECT_TRUE(read_file(L"\\linked\\synced\\alarms.ini", bytes));
    EXPECT_EQ(bytes, "new");
    auto entries = [](const std::string& folder) { return std::distance(fs::directory_iterator(folder), {}); };
    // Two entries per folder mean both links survived and no temporary file stayed: .keep and
    // alarms.ini in app, alarms.ini and current.ini in synced.
    EXPECT_EQ(entries(app), 2);
    EXPECT_EQ(entries(synced), 2);

    // A link whose file is gone: the save makes the file.
    fs::create_symlink("gone.ini", app + "/settings.ini");
    ASSERT_TRUE(write_file_atomically(L"\\linked\\app\\settings.ini", "made"));
    EXPECT_TRUE(fs::is_symlink(app + "/settings.ini"));
    EXPECT_TRUE(read_file(L"\\linked\\app\\gone.ini", bytes));
    EXPECT_EQ(bytes, "made");

    fs::create_symlink("ring-b", app + "/ring-a");
    fs::create_symlink("ring-a", app + "/ring-b");
    EXPECT_FALSE(write_file_atomically(L"\\linked\\app\\ring-a", "x"));
    EXPECT_EQ(fs::read_symlink(app + "/ring-a"), "ring-b");
    EXPECT_TRUE(is_symbolic_link(L"\\linked\\app\\ring-a"));
    EXPECT_FALSE(is_symbolic_link(L"\\linked\\synced\\alarms.ini"));
    // app now holds .keep, alarms.ini, settings.ini, gone.ini, ring-a and ring-b. That is 6
    // entries, so the refused save left nothing behind.
    EXPECT_EQ(entries(app), 6);
}

// A save keeps the mode, owner and group of the file it replaces, and leaves a file whose owner
// may not write it as it is, even as root, who could replace it. A new file takes the usual mode.
TEST(WholeFiles, ASaveKeepsTheModeOfTheFileItReplacesAndLeavesAReadOnlyOneAlone) {
    const std::string file = process_root() + "/modes/alarms.ini";
    std::filesystem::remove_all(process_root() + "/modes");
    write("modes/alarms.ini", "old");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    // Only root may chown. Root gives the file to uid 65534 to check that the owner is kept, and
    // anyone else checks that their own uid stays.
    if (root) {
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(write_file_atomically(L"\\modes\\alarms.ini", "new"));
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, root ? 65534u : geteuid());

    // With mode 0444 the save must fail with ERROR_ACCESS_DENIED even for root, and the old bytes
    // stay.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(write_file_atomically(L"\\modes\\alarms.ini", "lost"));
    EXPECT_EQ(last_error(), ERROR_ACCESS_DENIED);
    std::string bytes;
    EXPECT_TRUE(read_file(L"\\modes\\alarms.ini", bytes));
    EXPECT_EQ(bytes, "new");

    // The umask can only be read by setting it, so it is set to 0 and restored at once. A new file
    // is expected at 0666 & ~mask, for example 0644 under umask 022.
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_TRUE(write_file_atomically(L"\\modes\\settings.ini", "made"));
    ASSERT_EQ(stat((process_root() + "/modes/settings.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(process_root() + "/modes"), {}), 2);
}

// A save killed before its rename leaves its temporary file; the next save of that file removes
// it, but never the temporary file of a save still running.
TEST(WholeFiles, NextSaveRemovesTheTemporaryOfAKilledSave) {
    const std::string folder = process_root() + "/killed";
    std::filesystem::create_directories(folder);
    // The child exits at once and waitpid reaps it, so its pid names no running process.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    // Temporary names take the form target.tmp-pid-counter. The dead pid's temporary must go,
    // while the one carrying this process's pid counts as a running save and stays.
    const std::string dead = "alarms.ini.tmp-" + std::to_string(gone) + "-1";
    const std::string live = "alarms.ini.tmp-" + std::to_string(getpid()) + "-999999";
    // other.ini's temporary shares the dead pid but belongs to another file, so saving alarms.ini
    // must leave it.
    for (const std::string& name : {dead, live, std::string("other.ini.tmp-") + std::to_string(gone) + "-1"})
        std::ofstream(folder + "/" + name) << "partial";
    ASSERT_TRUE(write_file_atomically(L"\\killed\\alarms.ini", "whole"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + dead));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + live));
    EXPECT_TRUE(std::filesystem::exists(folder + "/other.ini.tmp-" + std::to_string(gone) + "-1"));
}

TEST(FileOperations, CreateMoveDeleteRemove) {
    EXPECT_TRUE(create_directory(L"\\My Documents"));
    // A name that differs only in case already exists, so the second create fails.
    EXPECT_FALSE(create_directory(L"\\my documents"));
    EXPECT_EQ(last_error(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(get_file_attributes(L"\\MY DOCUMENTS") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    write("My Documents/a.wav", "x");
    // The source is found whatever its case. Afterwards the old name no longer resolves.
    EXPECT_TRUE(move_file(L"\\My Documents\\A.WAV", L"\\My Documents\\b.wav"));
    EXPECT_EQ(get_file_attributes(L"\\My Documents\\a.wav"), INVALID_FILE_ATTRIBUTES);
    // A folder that is not empty cannot be removed, and delete_file refuses a folder.
    EXPECT_FALSE(remove_directory(L"\\My Documents"));
    EXPECT_EQ(last_error(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(delete_file(L"\\My Documents"));
    EXPECT_TRUE(delete_file(L"\\my documents\\B.wav"));
    EXPECT_TRUE(remove_directory(L"\\My Documents"));
}

/*
 * Exercises the preference store through real files in a temporary folder. Values are usually set
 * on one store object and read back by a second one, so the checks cover what reached the file and
 * not just memory. Shared helpers count error entries and stray temporary files, and they depend
 * on the engine log being cleared before the step under test. Later tests make saves fail on
 * purpose and kill child processes in the middle of saving. The default path is checked with plain
 * strings and needs no folder.
 */
#include "engine/prefs.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <climits>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Preferences;
using support::readFile;
using support::TempFolder;
using support::writeFile;

class PrefsStore : public ::testing::Test {
protected:
    // The log is reached through free functions and outlives a single test, so it is emptied here
    // to keep earlier errors out of the counts. A fatal assertion in SetUp also stops the test
    // body from running without a folder.
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        engine::log::clear();
    }
    // Adds each comparison as 0 or 1, so the result is the number of errors since the last clear.
    // Loops that expect exactly one error therefore clear the log for each case.
    int errors() const {
        int n = 0;
        for (auto& e : engine::log::entries()) n += e.level == engine::log::Level::Error;
        return n;
    }
    bool loggedContaining(const std::string& fragment) const {
        for (auto& e : engine::log::entries())
            if (e.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    // Looks only at the top level of the folder. The kill test relies on the same ".tmp-" mark to
    // recognise an interrupted save.
    int leftovers() const {
        int n = 0;
        for (auto& entry : fs::directory_iterator(dir.path()))
            n += entry.path().filename().string().find(".tmp-") != std::string::npos;
        return n;
    }
    // Must stay declared before the file path: members are initialised in declaration order, and
    // the path is built from this folder.
    TempFolder dir;
    fs::path file = dir / "prefs.json";
};

TEST_F(PrefsStore, EveryKindRoundTripsThroughAReadableFile) {
    const std::string text = "añil \"quoted\"\n\ttab \\ slash";
    {
        Preferences p;
        ASSERT_TRUE(p.open(file));
        EXPECT_EQ(p.size(), 0u);
        p.setInt("Goback", 1);
        p.setInt("min", INT_MIN);
        p.setInt("max", INT_MAX);
        p.setFloat("posXValue", -2.0f);
        p.setFloat("tenth", 0.1f);
        p.setFloat("tiny", 1e-30f);
        p.setFloat("huge", FLT_MAX);
        p.setString("text", text);
        p.setString("empty", "");
        // Ten keys are set and this one is removed before the save, so nine must come back and the
        // name must not occur anywhere in the text.
        p.setInt("gone", 7);
        p.remove("gone");
        EXPECT_TRUE(p.unsaved());
        ASSERT_TRUE(p.save());
        EXPECT_FALSE(p.unsaved());
    }
    const std::string saved = readFile(file);
    auto doc = nlohmann::json::parse(saved);  // a person (or a tool) can read it
    EXPECT_TRUE(doc.is_object());
    // Pins the short form of the number: 0.1f widened to a double would print as
    // 0.10000000149011612. The trailing comma in the pattern also means that the key may not be
    // the last one in the file.
    EXPECT_NE(saved.find("\"tenth\": 0.1,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"posXValue\": -2.0,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Goback\": 1,"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("gone"), std::string::npos);

    Preferences q;
    ASSERT_TRUE(q.open(file));
    EXPECT_EQ(q.size(), 9u);
    EXPECT_EQ(q.getInt("Goback"), 1);
    EXPECT_EQ(q.getInt("min"), INT_MIN);
    EXPECT_EQ(q.getInt("max"), INT_MAX);
    // Floats are compared exactly, with no tolerance, because the written text must give back the
    // very same value.
    EXPECT_EQ(q.getFloat("posXValue"), -2.0f);
    EXPECT_EQ(q.getFloat("tenth"), 0.1f);
    EXPECT_EQ(q.getFloat("tiny"), 1e-30f);
    EXPECT_EQ(q.getFloat("huge"), FLT_MAX);
    EXPECT_EQ(q.getString("text"), text);
    EXPECT_TRUE(q.has("empty"));
    EXPECT_FALSE(q.has("gone"));
    // Defaults: a missing key, and a key of another kind (an int still reads as a float).
    EXPECT_EQ(q.getInt("nothing", -4), -4);
    EXPECT_EQ(q.getInt("posXValue", 9), 9);
    EXPECT_EQ(q.getString("Goback", "x"), "x");
    EXPECT_EQ(q.getFloat("Goback", 5.0f), 1.0f);
    EXPECT_EQ(q.getFloat("text", 5.0f), 5.0f);
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(leftovers(), 0);
}

// No save is called in this test. Three other events must write pending values: destroying a
// store, destroying the runtime that owns one, and opening another file on the same store.
TEST_F(PrefsStore, UnsavedValuesAreWrittenAtOrderlyShutdown) {
    {
        Preferences p;
        ASSERT_TRUE(p.open(file));
        p.setFloat("scaleValue", 2.5f);
    }
    {
        engine::Runtime rt;
        // Each call must return the same store of this runtime, otherwise the value set below
        // would miss the file opened here.
        ASSERT_TRUE(engine::preferences(rt).open(file));
        EXPECT_EQ(engine::preferences(rt).getFloat("scaleValue"), 2.5f);
        engine::preferences(rt).setInt("pointSelected", 2);
    }
    Preferences q;
    ASSERT_TRUE(q.open(file));
    EXPECT_EQ(q.getFloat("scaleValue"), 2.5f);
    EXPECT_EQ(q.getInt("pointSelected"), 2);
    q.setInt("Goback", 1);
    ASSERT_TRUE(q.open(dir / "other.json"));  // switching files keeps nothing back
    EXPECT_FALSE(q.has("Goback"));
    Preferences r;
    ASSERT_TRUE(r.open(file));
    EXPECT_EQ(r.getInt("Goback"), 1);
}

TEST_F(PrefsStore, AFileThatCannotBeReadIsKeptAsideAndTheStoreStartsEmpty) {
    const std::string good = "{\n  \"a\": 1,\n  \"b\": \"some text\"\n}\n";
    // The out-of-range numbers are valid JSON but do not fit the store's types: 99999999999 is
    // above the int maximum of 2147483647, and 1e300 is above the largest float, about 3.4e38. The
    // last entry is not valid UTF-8.
    const char* cases[] = {
        "",                          // empty
        "{\n  \"a\": 1,\n  \"b\": \"so",  // torn
        "{\"a\": 1,,}",              // bad syntax
        "[1, 2]",                    // not a group of keys
        "{\"a\": true}",             // wrong kinds
        "{\"a\": null}",
        "{\"a\": [1]}",
        "{\"a\": {\"b\": 1}}",
        "{\"a\": 99999999999}",      // out of range
        "{\"a\": 1e300}",
        "\xff\xfe{}",
    };
    for (const char* content : cases) {
        SCOPED_TRACE(content);
        engine::log::clear();
        // Clears away the copy left by the previous case, so the content compared below can only
        // come from this one.
        fs::remove(fs::path(file.string() + ".corrupt"));
        writeFile(file, content);
        Preferences p;
        // Rejected content does not make open fail. The store starts empty but stays tied to the
        // path, which is why the save further down creates a fresh file there.
        ASSERT_TRUE(p.open(file));
        EXPECT_EQ(p.size(), 0u);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(readFile(file.string() + ".corrupt"), content);
        EXPECT_EQ(errors(), 1);
        EXPECT_TRUE(loggedContaining("kept aside as '" + file.string() + ".corrupt'"));
        p.setInt("a", 2);
        ASSERT_TRUE(p.save());
        Preferences q;
        ASSERT_TRUE(q.open(file));
        EXPECT_EQ(q.getInt("a"), 2);
    }
    // The counterpart of the torn case, which is a prefix of this text: the whole version must
    // load.
    writeFile(file, good);
    Preferences p;
    ASSERT_TRUE(p.open(file));
    EXPECT_EQ(p.getString("b"), "some text");
}

// A file far larger than any store (a wrong file, or one grown without bound) is not read into
// memory: it is kept aside, whole, as any other file the store cannot read.
TEST_F(PrefsStore, AFileTooLargeForAStoreIsKeptAsideUnread) {
    // 16 << 20 is 16777216 bytes, so this is one byte past the limit named in the message.
    const std::uintmax_t size = (16u << 20) + 1;
    writeFile(file, "{\"a\": \"");
    fs::resize_file(file, size);  // sparse: nothing written to the disk
    Preferences p;
    ASSERT_TRUE(p.open(file));
    EXPECT_EQ(p.size(), 0u);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file.string() + ".corrupt"), size);
    EXPECT_EQ(errors(), 1);
    // The unfinished text would be rejected by a parser too, so only this message shows that the
    // size was the reason.
    EXPECT_TRUE(loggedContaining("cannot be read (it is larger than 16 MB): kept aside as"));
}

TEST_F(PrefsStore, APathThatIsNoFileIsRefusedAndNeverMovedAside) {
    fs::create_directory(dir / "folder");
    writeFile(dir / "plain", "x");
    // An ordinary open for reading on a pipe without a writer blocks, so a store that tried it
    // before checking the file type would hang here.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* fragment;
    };
    for (const Case& c : {Case{"", "empty"}, Case{dir / "folder", "is a folder"}, Case{dir / "folder/", "names a folder"},
                          Case{dir / "pipe", "not a regular file"}, Case{dir / "plain" / "prefs.json", "is not a folder"}}) {
        SCOPED_TRACE(c.path.string());
        Preferences p;
        std::string problem;
        EXPECT_FALSE(p.open(c.path, &problem));
        EXPECT_NE(problem.find(c.fragment), std::string::npos) << problem;
        EXPECT_FALSE(p.hasFile());
        p.setInt("a", 1);  // memory only
        // With no file attached, save succeeds without writing anything.
        EXPECT_TRUE(p.save());
        EXPECT_EQ(p.getInt("a"), 1);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_EQ(readFile(dir / "plain"), "x");
    for (auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".corrupt"), std::string::npos) << entry.path();
}

TEST_F(PrefsStore, TheFolderIsMadeWhenMissing) {
    fs::path deep = dir / "a" / "b" / "prefs.json";
    Preferences p;
    ASSERT_TRUE(p.open(deep));
    p.setInt("k", 3);
    // Two folder levels are missing. The check follows the save, so the test does not fix whether
    // open or save creates them.
    ASSERT_TRUE(p.save());
    EXPECT_TRUE(fs::is_regular_file(deep));
}

// A write that fails keeps the old file byte for byte and the values in memory, still unsaved.
TEST_F(PrefsStore, AFailedWriteKeepsTheOldFileAndTheValues) {
    // One way to make a save fail, with its undo. The undo must be complete, since later cases and
    // the fixture use the same folder.
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mend;
    };
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. When it
    // is ignored, the write returns an error instead.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    std::vector<Case> cases = {
        {"disk full",
         [&] {
             struct rlimit small = saved;
             // Only the soft limit is lowered, so an ordinary user can raise it again afterwards.
             small.rlim_cur = 16;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); }},
        {"folder gone", [&] { fs::rename(dir.path(), dir.path().string() + "-moved"); },
         [&] { fs::rename(dir.path().string() + "-moved", dir.path()); }},
    };
    if (::geteuid() != 0)  // the superuser writes into read-only folders anyway
        cases.push_back({"read-only folder",
                         [&] { fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec); },
                         [&] { fs::permissions(dir.path(), fs::perms::owner_all); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::clear();
        Preferences p;
        ASSERT_TRUE(p.open(file));
        p.setString("payload", std::string(200, 'o'));
        p.setInt("version", 1);
        ASSERT_TRUE(p.save());
        const std::string old = readFile(file);

        p.setInt("version", 2);
        p.setString("payload", std::string(300, 'n'));
        c.breakIt();
        // The result is stored and checked only after the mend. The limit applies to the whole
        // process, including test output sent to a file, and reading the old file needs the folder
        // back in place.
        const bool ok = p.save();
        c.mend();
        EXPECT_FALSE(ok);
        EXPECT_EQ(errors(), 1);
        EXPECT_TRUE(loggedContaining("the old file is kept and the values stay in memory"));
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(leftovers(), 0);
        EXPECT_TRUE(p.unsaved());
        EXPECT_EQ(p.getInt("version"), 2);
        ASSERT_TRUE(p.save());  // once the cause is gone, the next save goes through
        Preferences q;
        ASSERT_TRUE(q.open(file));
        EXPECT_EQ(q.getInt("version"), 2);
    }
    ::signal(SIGXFSZ, oldHandler);
}

TEST_F(PrefsStore, ValuesTheFileCannotHoldAreRefused) {
    Preferences p;
    ASSERT_TRUE(p.open(file));
    p.setFloat("f", 1.5f);
    p.setString("s", "ok");
    ASSERT_TRUE(p.save());
    p.setFloat("f", std::numeric_limits<float>::quiet_NaN());
    p.setFloat("f", std::numeric_limits<float>::infinity());
    p.setString("s", "bad \xc3");
    p.setString("s", "bad \xed\xa0\x80");  // a surrogate
    p.setInt("bad key \xff", 1);
    // One error for each refused call above: NaN and infinity have no JSON number, \xc3 lacks its
    // second byte, and the surrogate and the key are not valid UTF-8. A refused call must change
    // neither the stored value nor the unsaved flag.
    EXPECT_EQ(errors(), 5);
    EXPECT_FALSE(p.unsaved());
    EXPECT_EQ(p.getFloat("f"), 1.5f);
    EXPECT_EQ(p.getString("s"), "ok");
    p.setString("s", "ñandú €");
    EXPECT_EQ(p.getString("s"), "ñandú €");
}

// A child process saves over and over and is killed at a random moment: the file it leaves is
// always one whole version, never a torn one, and never an older one than the last seen.
TEST_F(PrefsStore, AKillDuringSaveLeavesTheOldOrTheNewFile) {
    {
        Preferences p;
        ASSERT_TRUE(p.open(file));
        // This first version has no "check" or text keys, so the checks below must accept their
        // absence at version 0.
        p.setInt("version", 0);
        ASSERT_TRUE(p.save());
    }
    // The fixed seed repeats the same draws on every run, though the moment a kill lands still
    // varies with timing.
    std::mt19937 random(12);
    // Kills land at times spread over every scale, from before the next save begins to many
    // saves later, so some fall inside a save however fast or slow this build is.
    std::uniform_real_distribution<double> spinScale(0.0, 24.0);
    std::uniform_int_distribution<int> saves(0, 3);
    int lastVersion = 0;
    int completedBeforeKill = 0;
    int interrupted = 0;
    const int trials = 300;
    for (int t = 0; t < trials; ++t) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const int wanted = saves(random);
        completedBeforeKill += wanted;
        const pid_t parent = ::getpid();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Never outlive a test that failed before its kill.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl took effect, no death signal would come. A changed
            // parent id reveals that case.
            if (::getppid() != parent) ::_exit(5);
            ::close(pipeFds[0]);
            Preferences p;
            if (!p.open(file)) ::_exit(3);
            int v = p.getInt("version");
            for (int n = 0; n < 100000; ++n) {
                // Sends the byte once the wanted number of saves has returned: with 2, saves 0 and
                // 1 are done and the third has not begun.
                if (n == wanted && ::write(pipeFds[1], "g", 1) != 1) ::_exit(4);
                ++v;
                p.setInt("version", v);
                // Enough text that a write takes a while; every key carries the version.
                for (int k = 0; k < 8; ++k) p.setString("k" + std::to_string(k), std::string(512, 'a' + v % 26));
                p.setInt("check", v);
                p.save();
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char go = 0;
        // The parent has closed its own write end, so a child that exits early gives end of file
        // here and fails the test instead of blocking it.
        ASSERT_EQ(::read(pipeFds[0], &go, 1), 1);
        ::close(pipeFds[0]);
        volatile unsigned sink = 0;
        // The exponent is drawn evenly, so the count runs from 1 to about 16.8 million with equal
        // weight on each doubling. The volatile sink keeps the loop from being optimised away.
        for (auto i = static_cast<unsigned>(std::exp2(spinScale(random))); i > 0; --i) sink = sink + i;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << t;

        for (auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
                // A leftover temporary file shows that the kill fell inside a save. It is removed
                // so that the next trial does not count it again.
                ++interrupted;
                fs::remove(entry.path());
            }
        engine::log::clear();
        Preferences q;
        ASSERT_TRUE(q.open(file));
        // A torn file would be moved aside with an error, and open would still succeed, so the log
        // has to be checked as well.
        ASSERT_EQ(errors(), 0) << "trial " << t << ": " << engine::log::entries().front().text;
        const int v = q.getInt("version", -1);
        ASSERT_GE(v, lastVersion) << "trial " << t;
        ASSERT_EQ(q.getInt("check", v), v) << "trial " << t;
        // The letter follows from the version: 27 % 26 is 1, so version 27 must hold only 'b' in
        // all eight texts. A mix of two versions would show up here.
        for (int k = 0; k < 8 && v > 0; ++k)
            ASSERT_EQ(q.getString("k" + std::to_string(k)), std::string(512, 'a' + v % 26)) << "trial " << t;
        lastVersion = v;
    }
    // Each child continues from the version in the file and adds one per save, so the counts add
    // up: 2 and then 3 finished saves require at least version 5. This also exposes saves that
    // fail in the child, where the result is ignored.
    EXPECT_GE(lastVersion, completedBeforeKill);
    EXPECT_GT(interrupted, 0) << "no kill landed inside a save";
}

// The data folder is used only when it is an absolute path; an empty, relative or null one falls
// back to the home folder. With neither, the result is the empty path, which open refuses.
TEST(PrefsPath, DefaultFollowsTheUsersDataFolder) {
    EXPECT_EQ(Preferences::defaultPath("/x/data", "/home/u"), fs::path("/x/data/lumora/prefs.json"));
    EXPECT_EQ(Preferences::defaultPath("", "/home/u"), fs::path("/home/u/.local/share/lumora/prefs.json"));
    EXPECT_EQ(Preferences::defaultPath("relative", "/home/u"), fs::path("/home/u/.local/share/lumora/prefs.json"));
    EXPECT_EQ(Preferences::defaultPath(nullptr, "/home/u"), fs::path("/home/u/.local/share/lumora/prefs.json"));
    EXPECT_EQ(Preferences::defaultPath(nullptr, nullptr), fs::path());
}

}  // namespace

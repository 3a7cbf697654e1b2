// The player program itself: options it must refuse, and the memory of long sessions.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Tests the player from outside and the engine from inside. play() runs the program through a
// shell and returns its exit status with everything it printed, and the PlayerOptions tests judge
// it by those two alone, using files that SetUp() makes and TearDown() removes. The LongSession
// tests start no process: they drive the engine in this one and check that log entries and
// unloaded scenes do not pile up.
struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs the player with a shell-quoted argument list; a hang is cut after a minute.
Outcome play(const std::string& args) {
    Outcome r;
    // LUMORA_PLAY_PATH must expand to a string literal, since it is joined to its neighbours at
    // compile time.
    std::string command = "timeout 60 " LUMORA_PLAY_PATH " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    // The status stays -1, which matches no exit code a test expects.
    if (!p) return r;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    // Called after the output is read to its end, so the child cannot block on a full pipe while
    // it is waited for. A shell ended by a signal gives -1, and a run cut by `timeout` gives 124.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class PlayerOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("lumora-play-test-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "ok.txt") << "at 0.5 key Space down\n";
        std::ofstream(dir / "big.txt").close();
        // 64 x 1,048,576 + 1 = 67,108,865 bytes, one more than the limit.
        fs::resize_file(dir / "big.txt", (64ull << 20) + 1);  // sparse: nothing is written
    }
    void TearDown() override { fs::remove_all(dir); }
    // Quoted for the shell; an empty name gives the folder itself, which serves as the path that
    // is no regular file.
    std::string path(const char* name) const { return "'" + (dir / name).string() + "'"; }
    fs::path dir;
};

TEST_F(PlayerOptions, OutOfRangeValuesAndUnusablePathsAreRefusedWithExitTwo) {
    struct Case {
        std::string args;
        const char* fragment;
    };
    // 0.5 and 1001 lie just outside the frame rates 1 and 1000 that the next test accepts; the
    // tiny and huge values lie far beyond.
    const Case cases[] = {
        {"--fps 1e-300", "--fps"},
        {"--fps 1e-7", "--fps"},
        {"--fps 0.5", "--fps"},
        {"--fps 1001", "--fps"},
        {"--seconds 1e30", "--seconds"},
        {"--seconds 10000001", "--seconds"},
        {"--script /dev/zero", "not a regular file"},
        {"--script ''", "--script"},
        {"--script " + path(""), "not a regular file"},
        {"--script " + path("missing.txt"), "cannot read"},
        {"--script " + path("big.txt"), "larger than 64 MB"},
        {"--prefs " + path(""), "--prefs"},
        {"\"$(printf 'x\\001')\"", "unexpected argument 'x\\x01'"},  // shown escaped
    };
    for (const Case& c : cases) {
        Outcome r = play("shell " + c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.fragment), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST_F(PlayerOptions, TheEdgesOfTheRangesPlay) {
    for (const std::string& args : std::vector<std::string>{"--fps 1 --seconds 2", "--fps 1000 --seconds 0.5",
                                                          "--script " + path("ok.txt")}) {
        Outcome r = play("shell " + args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("-- played"), std::string::npos) << args;
    }
}

// Game time summed frame by frame falls short of the exact length (1800 s at 25 fps by about
// 1e-8 s): the run still ends on the length's own frame, not one later.
TEST_F(PlayerOptions, ALengthPlaysExactlyItsFrames) {
    // 1800 s x 25 frames per second = 45000 frames.
    Outcome r = play("shell --fps 25 --seconds 1800 --script " + path("ok.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("-- played 1800.000 s of game time in 45000 frames"), std::string::npos) << r.output;
}

// ---- memory of long sessions --------------------------------------------------------------------

class LongSession : public support::EngineTest {};

TEST_F(LongSession, WithoutCaptureTheLogKeepsNoEntriesButStillReportsThem) {
    int heard = 0;
    engine::log::setListener([&](const engine::log::Entry&) { ++heard; });
    engine::log::setCapture(false);
    for (int i = 0; i < 100; ++i) engine::log::info("tick");
    // Capture goes back on before countLog() looks, and the listener is removed because it refers
    // to a local variable.
    engine::log::setCapture(true);
    engine::log::setListener({});
    EXPECT_EQ(heard, 100);
    EXPECT_EQ(countLog("tick"), 0);
}

TEST_F(LongSession, UnloadedScenesAreFreed) {
    scene("A", [](engine::Scene& s) { s.createObject("a"); });
    scene("B", [](engine::Scene& s) { s.createObject("b"); });
    start("A");
    const std::size_t base = rt().scenesHeld();
    for (int i = 0; i < 200; ++i) {
        // Even rounds load B and odd ones A, so the main scene changes every time; the last round,
        // 199, leaves A.
        rt().loadScene(i % 2 ? "A" : "B", engine::LoadMode::Single);
        rt().loadScene("B", engine::LoadMode::Additive);
        frames(1);
        rt().unloadSceneAsync("B");
        frames(2);
    }
    EXPECT_EQ(rt().sceneCount(), 1);
    // The loop makes 400 loads, so even a small leak per round would far exceed the one extra
    // scene allowed.
    EXPECT_LE(rt().scenesHeld(), base + 1);
}

}  // namespace

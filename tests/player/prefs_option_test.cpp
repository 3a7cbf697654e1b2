// The player's preferences file: where it lives, what it refuses, and what a second run finds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the player as a separate process and checks how it finds, reads, refuses and writes its
// preferences file. player() returns the exit status and the merged output, and the tests compare
// these with what is on disk afterwards. Each test gets its own temporary folder, so state passes
// between two runs only through the file a test names, or through the folder variables it sets.
struct PlayerRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// `env` goes before the program (variables for this run only).
PlayerRun player(const std::string& args, const std::string& env = {}) {
    PlayerRun r;
    // With an empty `env` text the leading env command simply starts the rest unchanged.
    std::string command = "env " + env + " timeout 120 " LUMORA_PLAY_PATH " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int st = pclose(p);
    // A shell ended by a signal has no exit code and counts as -1, as does a failed popen.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Keeps spaces and shell characters literal; the path itself must not contain a single quote.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class PrefsOption : public ::testing::Test {
protected:
    support::TempFolder dir;
    // Declared after `dir` because its initial value is built from it, and members are initialized
    // in order of declaration.
    fs::path file = dir / "prefs.json";
};

TEST_F(PrefsOption, ASecondShowcaseRunStartsWhereTheFirstLeftOff) {
    PlayerRun first = player("showcase --prefs " + quoted(file));
    ASSERT_EQ(first.status, 0) << first.output;
    // Nothing stored at the start: the first placement is loaded only on the way back.
    EXPECT_GT(first.output.find("Loaded Position"), first.output.find("Vista: fundido a negro"));
    auto doc = nlohmann::json::parse(support::readFile(file));  // a person can read it
    // The same x that the second run reports below as "Loaded Position: (-1.50, ...".
    EXPECT_EQ(doc["posXValue"], -1.5);
    EXPECT_EQ(doc["Goback"], 1);

    PlayerRun second = player("showcase --prefs " + quoted(file));
    ASSERT_EQ(second.status, 0) << second.output;
    // Position 0 means that the output begins with these lines, so the stored placement is loaded
    // before anything else is reported.
    EXPECT_EQ(second.output.find("[  0.014] info  Loaded Position: (-1.50, 0.00, -1.00)\n"
                                 "[  0.014] info  Loaded Scale: (2.00, 2.00, 2.00)\n"
                                 "[  0.014] info  Vista: interacciones 3D visibles\n"
                                 "[  0.014] info  Vista: burbuja de regreso visible\n"),
              0u)
        << second.output;
}

TEST_F(PrefsOption, AGarbledFileIsSetAsideAndTheRunGoesOn) {
    support::writeFile(file, "not json at all");
    PlayerRun r = player("showcase --seconds 3 --prefs " + quoted(file));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("error Preferences file '" + file.string() + "' cannot be read (it is not valid JSON)"),
              std::string::npos)
        << r.output;
    // The old content is kept byte for byte under the added suffix, so nothing the user had is
    // lost.
    EXPECT_EQ(support::readFile(file.string() + ".corrupt"), "not json at all");
    EXPECT_NE(r.output.find("1 error"), std::string::npos) << r.output;
    nlohmann::json fresh;
    EXPECT_NO_THROW(fresh = nlohmann::json::parse(support::readFile(file)));  // a new file, written by the run
}

TEST_F(PrefsOption, APathThatIsNoFileIsRefusedWithExitTwo) {
    fs::create_directory(dir / "folder");
    support::writeFile(dir / "plain", "x");
    // Opening a pipe for reading blocks until someone writes to it, so the player has to check the
    // file type first or it would hang until the timeout.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* fragment;
    };
    for (const Case& c : {Case{dir / "folder", "is a folder"}, Case{dir / "pipe", "not a regular file"},
                          Case{dir / "plain" / "prefs.json", "is not a folder"}}) {
        PlayerRun r = player("shell --seconds 1 --prefs " + quoted(c.path));
        EXPECT_EQ(r.status, 2) << c.path;
        EXPECT_NE(r.output.find(std::string("--prefs: ")), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.fragment), std::string::npos) << r.output;
    }
    // A refusal must leave what it found untouched: the folder, the pipe and the plain file's
    // content.
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_EQ(support::readFile(dir / "plain"), "x");
}

// A file that can never be made (a folder that takes no new files, whoever runs the test): the
// values the run changed are lost when it ends, so it must not end as a success.
TEST_F(PrefsOption, ARunWhoseLastSaveFailsSaysSoAndFails) {
    const std::string path = "/proc/lumora-prefs-test.json";
    // The save can fail only if the file is not there already.
    ASSERT_FALSE(fs::exists(path));
    PlayerRun r = player("showcase --prefs " + path);
    // Status 1, unlike the 2 of a refused option: the path is accepted, the session plays, and the
    // failure shows in the saving.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("error Preferences not saved to '" + path + "'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("; preferences not saved to " + path + "\n"), std::string::npos) << r.output;
    // The closing words of a successful save must not appear beside the failure.
    EXPECT_EQ(r.output.find("preferences in "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("lumora-play: preferences could not be written to '" + path + "'"), std::string::npos)
        << r.output;
}

TEST_F(PrefsOption, WithoutTheOptionTheFileLivesInTheUsersDataFolder) {
    // With both variables set, XDG_DATA_HOME wins and the home folder is not even created. The
    // test makes neither folder, so the player has to create the whole path.
    PlayerRun xdg = player("showcase --seconds 3", "XDG_DATA_HOME=" + quoted(dir / "data") + " HOME=" + quoted(dir / "home"));
    ASSERT_EQ(xdg.status, 0) << xdg.output;
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "lumora" / "prefs.json"));
    EXPECT_FALSE(fs::exists(dir / "home"));

    // `-u` removes a value inherited from the tester's own environment, which would otherwise hide
    // the fallback to .local/share under HOME.
    PlayerRun home = player("showcase --seconds 3", "-u XDG_DATA_HOME HOME=" + quoted(dir / "home"));
    ASSERT_EQ(home.status, 0) << home.output;
    EXPECT_TRUE(fs::is_regular_file(dir / "home" / ".local" / "share" / "lumora" / "prefs.json"));
}

}  // namespace

// lumora-play: plays an experience headless on a scripted session and prints its log.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <iostream>
#include <string>

#include <fmt/format.h>
#include <sys/stat.h>

#include "engine/prefs.hpp"
#include "experience.hpp"
#include "script.hpp"

namespace {

constexpr int kUsageError = 2;
constexpr int kRunFailure = 1;  // played, but what it had to keep was not kept
// What the player can finish: frame rates whose steps stay sane, lengths it can play through,
// scripts it can hold in memory.
constexpr double kMinFps = 1.0;
constexpr double kMaxFps = 1000.0;
constexpr double kMaxSeconds = 1e7;
constexpr long long kMaxScriptBytes = 64ll << 20;

const char* kUsage =
    "usage: lumora-play <experience> [--script FILE] [--seconds S] [--fps F] [--seed N]\n"
    "                   [--prefs PATH] [--verbose]\n"
    "       lumora-play --list\n";

struct Options {
    std::string experience;
    std::optional<std::string> script;
    std::optional<std::string> prefs;
    double seconds = -1.0;
    double fps = 72.0;
    std::uint64_t seed = 0;
    bool verbose = false;
    bool list = false;
};

int usageError(const std::string& message) {
    std::cerr << "lumora-play: " << message << "\n" << kUsage;
    return kUsageError;
}

bool parsePositive(const std::string& text, double& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out) && out > 0.0;
}

bool parseSeed(const std::string& text, std::uint64_t& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

void printList() {
    const auto& all = scenes::experiences();
    if (all.empty()) {
        std::cout << "No experiences registered.\n";
        return;
    }
    for (const auto& e : all) std::cout << fmt::format("{:<14} {}\n", e.name, e.description);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--list") {
            opt.list = true;
        } else if (a == "--verbose") {
            opt.verbose = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--script") {
            if (!value(v) || v.empty()) return usageError("--script needs a file");
            opt.script = v;
        } else if (a == "--prefs") {
            if (!value(v)) return usageError("--prefs needs a path");
            opt.prefs = v;
        } else if (a == "--seconds") {
            if (!value(v) || !parsePositive(v, opt.seconds) || opt.seconds > kMaxSeconds)
                return usageError("--seconds needs a number above 0 and at most 10000000");
        } else if (a == "--fps") {
            if (!value(v) || !parsePositive(v, opt.fps) || opt.fps < kMinFps || opt.fps > kMaxFps)
                return usageError("--fps needs a frame rate from 1 to 1000");
        } else if (a == "--seed") {
            if (!value(v) || !parseSeed(v, opt.seed)) return usageError("--seed needs a whole number >= 0");
        } else if (!a.empty() && a[0] == '-') {
            return usageError("unknown option '" + session::printable(a) + "'");
        } else if (opt.experience.empty()) {
            opt.experience = a;
        } else {
            return usageError("unexpected argument '" + session::printable(a) + "'");
        }
    }
    if (opt.list) {
        printList();
        return 0;
    }
    if (opt.experience.empty()) return usageError("name an experience (see --list)");
    const scenes::Experience* exp = scenes::findExperience(opt.experience);
    if (!exp) return usageError("unknown experience '" + session::printable(opt.experience) + "' (see --list)");

    std::string scriptText = exp->defaultScript;
    std::string scriptName = "default session";
    if (opt.script) {
        const std::string shown = session::printable(*opt.script);
        struct stat st {};
        if (::stat(opt.script->c_str(), &st) != 0) return usageError("cannot read script '" + shown + "'");
        if (!S_ISREG(st.st_mode)) return usageError("script '" + shown + "' is not a regular file");
        if (st.st_size > kMaxScriptBytes) return usageError("script '" + shown + "' is larger than 64 MB");
        std::ifstream in(*opt.script, std::ios::binary);
        if (!in) return usageError("cannot read script '" + shown + "'");
        scriptText.resize(static_cast<std::size_t>(st.st_size));
        in.read(scriptText.data(), static_cast<std::streamsize>(scriptText.size()));
        // A short read (an error, or a file cut meanwhile) or a file grown meanwhile would play
        // a script other than the one named.
        if (in.bad() || in.gcount() != static_cast<std::streamsize>(scriptText.size()) ||
            in.peek() != std::char_traits<char>::eof())
            return usageError("cannot read script '" + shown + "' whole");
        scriptName = shown;
    }
    session::ScriptError perr;
    auto script = session::parseScript(scriptText, perr);
    if (!script) {
        std::cerr << fmt::format("lumora-play: {}:{}: {}\n", scriptName, perr.line, perr.message);
        return kUsageError;
    }
    std::string().swap(scriptText);  // read: a long script is held once, as its actions

    engine::RuntimeConfig config;
    config.frameDelta = 1.0 / opt.fps;
    config.seed = opt.seed;
    engine::Runtime rt(config);
    engine::log::setCapture(false);  // printed as they come, kept nowhere
    int counts[4] = {0, 0, 0, 0};
    engine::log::setListener([&](const engine::log::Entry& e) {
        ++counts[static_cast<int>(e.level)];
        if (e.level == engine::log::Level::Debug && !opt.verbose) return;
        std::cout << fmt::format("[{:7.3f}] {:<5} {}\n", e.time, engine::log::levelName(e.level), e.text);
    });
    // The one file that keeps user data; the store checks the path and reports what is wrong.
    std::string prefsProblem;
    if (opt.prefs) {
        if (!engine::preferences(rt).open(*opt.prefs, &prefsProblem)) {
            engine::log::setListener({});
            return usageError("--prefs: " + prefsProblem);
        }
    } else if (auto path = engine::Preferences::defaultPath(); path.empty()) {
        engine::log::warning("No user data folder known: preferences are kept for this run only");
    } else if (!engine::preferences(rt).open(path, &prefsProblem)) {
        engine::log::warning("Preferences kept for this run only: " + prefsProblem);
    }
    exp->setup(rt);
    auto& driver = rt.service<session::ScriptDriver>();
    driver.load(std::move(*script));
    double seconds = opt.seconds > 0.0 ? opt.seconds : exp->defaultSeconds;
    rt.start();
    // A stopped game clock must not hold the player forever: real time bounds the run too. Game
    // time summed over many frames drifts from the exact product, so the last frame is the one
    // within half a frame of the length, not one more.
    while (rt.time() < seconds - 0.5 * rt.frameDelta() * rt.timeScale() && !driver.failure() &&
           rt.unscaledTime() < seconds * 10.0 + 60.0)
        rt.step();
    // Orderly exit: unsaved preferences are written now, so a failure is printed.
    if (engine::preferences(rt).unsaved()) engine::preferences(rt).save();
    engine::log::setListener({});
    if (auto& f = driver.failure()) {
        std::cerr << fmt::format("lumora-play: {}:{}: {}\n", scriptName, f->line, f->message);
        return kUsageError;
    }
    std::string extra = exp->summary ? exp->summary(rt) : std::string();
    std::cout << fmt::format("-- played {:.3f} s of game time in {} frames: {} info, {} warning{}, {} error{}{}\n",
                             rt.time(), rt.frameCount(), counts[1], counts[2], counts[2] == 1 ? "" : "s", counts[3],
                             counts[3] == 1 ? "" : "s", extra.empty() ? "" : "; " + extra);
    // Values the last save could not write are lost with this process: not a successful run.
    if (engine::preferences(rt).hasFile() && engine::preferences(rt).unsaved()) {
        std::cout.flush();
        std::cerr << fmt::format("lumora-play: preferences could not be written to '{}'; this run's changes are lost\n",
                                 session::printable(engine::preferences(rt).file().string()));
        return kRunFailure;
    }
    return 0;
}

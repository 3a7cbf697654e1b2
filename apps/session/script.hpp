#pragma once
// Session scripts: one action per line at a game time, applied at step 1 of the first frame
// whose time has reached it.
//   at 1.0 call <object path> <Component>.<Operation> [argument]
//   at 2.5 move <object path> x y z
//   # a comment
// CR, LF and CRLF end lines; words are split on blanks (space, tab, vertical tab, form feed); a
// word that starts with # begins a comment; a word in double quotes may hold blanks and # (\"
// and \\ inside stand for " and \).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"

namespace session {

struct ScriptAction {
    int line = 0;
    double at = 0.0;
    std::string kind;                // "call", "move", "key", ...
    std::vector<std::string> words;  // the words after the kind
    std::string rest;                // the text after the kind's fixed words (call argument)
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct Script {
    std::vector<ScriptAction> actions;  // sorted by time, then line
};

// Parses a whole script; errors name the line.
std::optional<Script> parseScript(const std::string& text, ScriptError& error);

// Extra action kinds (keys, controller buttons, ...) register a handler here. An action takes
// exactly minWords words unless maxWords is given (-1: any number).
using ActionHandler = std::function<bool(engine::Runtime&, const ScriptAction&, std::string& error)>;
void registerAction(const std::string& kind, int minWords, ActionHandler handler);
void registerAction(const std::string& kind, int minWords, int maxWords, ActionHandler handler);

// Input text made safe to show in a message: control bytes and bytes that are not UTF-8 are
// written as \xNN.
std::string printable(std::string_view text);

// Plays a script on a runtime as its step-1 input.
class ScriptDriver : public engine::Service {
public:
    explicit ScriptDriver(engine::Runtime& rt) : Service(rt) {}
    void load(Script script);
    void onInputStep() override;
    // The first failure (an unknown object or operation, a bad argument); the player stops on it.
    const std::optional<ScriptError>& failure() const { return failure_; }
    bool finished() const { return next_ >= script_.actions.size(); }

    // Runs one action now; false with an error message when it cannot be carried out.
    static bool run(engine::Runtime& rt, const ScriptAction& action, std::string& error);

private:
    Script script_;
    std::size_t next_ = 0;
    std::optional<ScriptError> failure_;
};

}  // namespace session

/*
 * Turns session text into time-ordered actions and applies them as game time reaches them.
 * parseScript cuts the text into lines and words, checks each action's kind and word count against
 * a shared handler table, and stops at the first bad line. ScriptDriver looks up the same table
 * when an action is due and calls its handler, so a wrong object path or argument value shows up
 * only during play. An extra kind must therefore be registered before a script that uses it is
 * parsed. The first failed action halts playback until the next load.
 */
#include "script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "actions.hpp"
#include "engine/call.hpp"

namespace session {

namespace {

// The limits count the words after the kind. parseScript enforces them; handlers index their words
// on that basis.
struct Handler {
    int minWords = 0;
    int maxWords = 0;  // -1: any number
    ActionHandler fn;
};

bool callAction(engine::Runtime& rt, const ScriptAction& a, std::string& error);
bool moveAction(engine::Runtime& rt, const ScriptAction& a, std::string& error);

// Built on first use and returned by reference, so registerAction changes the very table that
// parseScript and run read.
std::map<std::string, Handler>& handlers() {
    static std::map<std::string, Handler> all = [] {
        std::map<std::string, Handler> t = {
            {"call", {2, -1, callAction}},
            {"move", {4, 4, moveAction}},
        };
        // Fills the local table directly: registerAction would call handlers() again while its
        // static is still being initialised.
        const AddAction add = [&t](const std::string& kind, int minWords, int maxWords, ActionHandler fn) {
            t[kind] = {minWords, maxWords, std::move(fn)};
        };
        addInputActions(add);
        addMouseActions(add);
        addTransformActions(add);
        addPointerActions(add);
        return t;
    }();
    return all;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// begin and end are offsets into the line, end exclusive, and include the quotes: "a b" at column
// 0 has begin 0, end 5 and a text of 3 characters.
struct Token {
    std::string text;       // unquoted
    std::size_t begin = 0;  // as written in the line
    std::size_t end = 0;
    bool quoted = false;
};

// Splits a line into words; a word that starts with # ends the line. False with an error on a
// broken quote.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && isBlank(line[i])) ++i;
        // The # is tested only where a word starts, so a#b is one word.
        if (i >= n || line[i] == '#') return true;
        Token t;
        t.begin = i;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char c = line[i++];
                if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) {
                    t.text += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += c;
                }
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
            if (i < n && !isBlank(line[i])) {
                error = "unexpected text after a closing quote";
                return false;
            }
        } else {
            // A quote inside an unquoted word is an ordinary character: a"b stays as written.
            const std::size_t from = i;
            while (i < n && !isBlank(line[i])) ++i;
            t.text.assign(line, from, i - from);
        }
        t.end = i;
        out.push_back(std::move(t));
    }
}

// Lines end at CR, LF or CRLF. Taken one at a time, so a long script is not held twice.
bool nextLine(const std::string& text, std::size_t& at, std::string& line) {
    // A final line break adds no empty line: "a\n" yields one line.
    if (at >= text.size()) return false;
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) {
        line.assign(text, at, std::string::npos);
        at = text.size();
        return true;
    }
    line.assign(text, at, end - at);
    at = end + 1;
    // CRLF counts as one break; taken as two it would double the line numbers in error messages.
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    return true;
}

bool parseDouble(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Parsed directly as float, so a number too large for one, such as 1e39, is refused instead of
// becoming infinite.
bool parseFloat(const std::string& s, float& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Climbs each component's base types, so a base type's name finds a derived component. The first
// match in component order wins.
engine::Component* findComponent(engine::SceneObject& o, const std::string& typeName) {
    for (auto& c : o.components())
        for (const engine::TypeInfo* t = &c->type(); t; t = t->base)
            if (t->name == typeName) return c.get();
    return nullptr;
}

bool callAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    const std::string& path = a.words.at(0);
    const std::string& target = a.words.at(1);
    // Splits at the last dot, so the type part may hold dots itself: "a.B.Run" gives "a.B" and
    // "Run".
    auto dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
        error = "expected <Component>.<Operation>, got '" + target + "'";
        return false;
    }
    std::string typeName = target.substr(0, dot);
    std::string opName = target.substr(dot + 1);
    engine::SceneObject* obj = rt.findByPath(path);
    if (!obj) {
        error = "no object '" + path + "'";
        return false;
    }
    engine::Component* comp = findComponent(*obj, typeName);
    if (!comp) {
        error = "object '" + path + "' has no component " + typeName;
        return false;
    }
    const std::string& argText = a.rest;
    // An argument written as "" is still a word: no operation takes an empty one, and one
    // without an argument must not run as if none were given.
    if (a.words.size() > 2 && argText.empty()) {
        error = "bad argument '' for " + typeName + "." + opName;
        return false;
    }
    engine::CallResult r = engine::callByName(comp, opName, engine::Arg::text(argText), "scripted call");
    if (r.ran()) return true;
    // Any status other than NoOperation that did not run is reported as a bad argument.
    if (r.status == engine::CallStatus::NoOperation) error = typeName + " has no operation '" + opName + "'";
    else error = "bad argument '" + argText + "' for " + typeName + "." + opName;
    return false;
}

bool moveAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    engine::SceneObject* obj = rt.findByPath(a.words.at(0));
    if (!obj) {
        error = "no object '" + a.words.at(0) + "'";
        return false;
    }
    // All three coordinates must parse before the object is moved, so a bad z leaves it in place.
    engine::Vec3 p;
    for (int i = 0; i < 3; ++i)
        if (!parseFloat(a.words.at(static_cast<std::size_t>(i + 1)), p[i])) {
            error = "bad coordinate '" + a.words.at(static_cast<std::size_t>(i + 1)) + "'";
            return false;
        }
    obj->transform().setPosition(p);
    return true;
}

}  // namespace

void registerAction(const std::string& kind, int minWords, ActionHandler handler) {
    registerAction(kind, minWords, minWords, std::move(handler));
}

// Replaces an existing handler of the same kind, built-in ones included, since the table is filled
// before the assignment.
void registerAction(const std::string& kind, int minWords, int maxWords, ActionHandler handler) {
    handlers()[kind] = {minWords, maxWords, std::move(handler)};
}

std::string printable(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char b) {
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
    };
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // Control bytes include line breaks and tabs, so a newline shows as \x0a and the message
        // stays on one line.
        if (b < 0x20 || b == 0x7f) {
            escape(b);
            ++i;
            continue;
        }
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence is kept as it is; any other byte is escaped.
        std::size_t len = b >= 0xf0 && b <= 0xf4 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 && b <= 0xdf ? 2 : 0;
        // The test for 0xe0 and above also gives 0xf5 to 0xff a length of 3; no UTF-8 sequence
        // starts with those bytes.
        if (b >= 0xf5) len = 0;
        bool ok = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (ok && len == 3) {
            auto b1 = static_cast<unsigned char>(text[i + 1]);
            // After 0xe0 a second byte below 0xa0 is an overlong form; after 0xed one from 0xa0 up
            // encodes a surrogate.
            ok = !(b == 0xe0 && b1 < 0xa0) && !(b == 0xed && b1 >= 0xa0);
        }
        if (ok && len == 4) {
            auto b1 = static_cast<unsigned char>(text[i + 1]);
            // The same for four bytes: overlong after 0xf0, beyond U+10FFFF after 0xf4.
            ok = !(b == 0xf0 && b1 < 0x90) && !(b == 0xf4 && b1 >= 0x90);
        }
        if (!ok) {
            escape(b);
            // Skips only the bad lead byte, so the next one is judged afresh: c3 28 becomes \xc3(.
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::optional<Script> parseScript(const std::string& text, ScriptError& error) {
    Script script;
    int number = 0;
    auto fail = [&](std::string message) {
        error = {number, printable(message)};
        return std::nullopt;
    };
    std::string line;
    for (std::size_t at = 0; nextLine(text, at, line);) {
        // Counted before blank and comment lines are skipped, so the number matches the text.
        ++number;
        std::vector<Token> tokens;
        std::string problem;
        if (!tokenize(line, tokens, problem)) return fail(problem);
        if (tokens.empty()) continue;
        if (tokens[0].text != "at" || tokens[0].quoted || tokens.size() < 3)
            return fail("expected 'at <time> <action> ...'");
        ScriptAction a;
        a.line = number;
        if (!parseDouble(tokens[1].text, a.at) || a.at < 0.0) return fail("bad time '" + tokens[1].text + "'");
        a.kind = tokens[2].text;
        auto it = handlers().find(a.kind);
        if (it == handlers().end()) return fail("unknown action '" + a.kind + "'");
        for (std::size_t i = 3; i < tokens.size(); ++i) a.words.push_back(tokens[i].text);
        const Handler& h = it->second;
        if (static_cast<int>(a.words.size()) < h.minWords) return fail("too few words for '" + a.kind + "'");
        if (h.maxWords >= 0 && static_cast<int>(a.words.size()) > h.maxWords)
            return fail("unexpected '" + a.words.at(static_cast<std::size_t>(h.maxWords)) + "' after '" + a.kind + "'");
        // The call argument is the rest of the line (blanks inside kept), or one quoted word.
        if (a.kind == "call" && tokens.size() > 5) {
            // Tokens 0 to 4 are at, the time, call, the path and the target. Several words are cut
            // from the raw line, so x "y" keeps its quotes, while a trailing comment is left out.
            if (tokens.size() == 6 && tokens[5].quoted) a.rest = tokens[5].text;
            else a.rest = line.substr(tokens[5].begin, tokens.back().end - tokens[5].begin);
        }
        script.actions.push_back(std::move(a));
    }
    // Scripts are mostly written in time order: those need no sort (and no copy of every action).
    const auto earlier = [](const ScriptAction& x, const ScriptAction& y) { return x.at < y.at; };
    // The sort must be stable: actions with equal times keep their line order.
    if (!std::is_sorted(script.actions.begin(), script.actions.end(), earlier))
        std::stable_sort(script.actions.begin(), script.actions.end(), earlier);
    return script;
}

bool ScriptDriver::run(engine::Runtime& rt, const ScriptAction& action, std::string& error) {
    auto it = handlers().find(action.kind);
    if (it == handlers().end()) {
        error = "unknown action '" + action.kind + "'";
        return false;
    }
    return it->second.fn(rt, action, error);
}

// Resets the position and the failure too, so a driver that stopped can play again.
void ScriptDriver::load(Script script) {
    script_ = std::move(script);
    next_ = 0;
    failure_.reset();
}

void ScriptDriver::onInputStep() {
    // Runs every action already due, in order. The small tolerance catches summed frame times that
    // fall just short: an action at 1.0 runs at 0.9999995.
    while (!failure_ && next_ < script_.actions.size() && script_.actions[next_].at <= rt_.time() + 1e-6) {
        // Advances before running, so no action runs twice. The reference points into script_, so
        // a handler must not load another script into this driver.
        const ScriptAction& a = script_.actions[next_++];
        std::string error;
        if (!run(rt_, a, error)) failure_ = ScriptError{a.line, printable(error)};
    }
}

}  // namespace session

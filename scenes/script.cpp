/*
 * Turns lines of the form "at <time> <action> ..." into actions ordered by time and runs them
 * against the runtime as its clock reaches them. parseScript and run look kinds up in one handler
 * table, so a kind has to be registered before a script using it is parsed. After load, input runs
 * the due actions, and the first failure stops the script until another load.
 */
#include "script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace scenes {

namespace {

struct Handler {
    // Counts only the words after the action name, so "call" needs an object path and a component
    // operation.
    int minWords = 0;
    ActionHandler fn;
};

// Declared ahead because the handler table's initialiser names both functions before their bodies
// appear.
bool callAction(engine::Runtime& rt, const ScriptAction& a, std::string& error);
bool moveAction(engine::Runtime& rt, const ScriptAction& a, std::string& error);

std::map<std::string, Handler>& handlers() {
    static std::map<std::string, Handler> all = {
        {"call", {2, callAction}},
        {"move", {4, moveAction}},
    };
    return all;
}

std::vector<std::string> splitWords(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole string has to be used up, so "1.5s" fails; the isfinite test refuses "inf" and "nan",
// which from_chars accepts.
bool parseDouble(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

bool parseFloat(const std::string& s, float& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// A value beyond the int range, such as 3000000000, comes back from from_chars as an error and is
// refused.
bool parseInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// The text after the first n words of a line, trimmed.
std::string afterWords(const std::string& line, int n) {
    // Each pass skips blanks and then one word. With n = 5, "at 5.0 call Loader A.B two words"
    // leaves "two words"; a line that ends before its remainder gives an empty string.
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return {};
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return {};
    std::string r = line.substr(pos);
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
    return r;
}

// Compares the name with each component's own type and then its bases, so a base type's name also
// finds a derived component. With several matches the first in component order wins.
engine::Component* findComponent(engine::SceneObject& o, const std::string& typeName) {
    for (auto& c : o.components())
        for (const engine::TypeInfo* t = &c->type(); t; t = t->base)
            if (t->name == typeName) return c.get();
    return nullptr;
}

// Resolves the object, then the component, then the operation, and writes a separate error for
// each step that fails. The at() calls rely on parseScript having checked minWords.
bool callAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    const std::string& path = a.words.at(0);
    const std::string& target = a.words.at(1);
    // Splits at the last dot, so the type part may itself hold dots; an empty part on either side
    // is refused.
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
    std::vector<const engine::OperationInfo*> candidates;
    // Gathers every operation of that name from the component's own type up to its bases, so
    // overloads taking different arguments all stay in play and those of the derived type are
    // tried first.
    for (const engine::TypeInfo* t = &comp->type(); t; t = t->base)
        for (auto& op : t->operations)
            if (op.name == opName) candidates.push_back(&op);
    if (candidates.empty()) {
        error = typeName + " has no operation '" + opName + "'";
        return false;
    }
    // The argument text decides between overloads: the first candidate that can take it is called.
    // With an Int version ahead of a Float one, "2" goes to Int while "2.5" fails there and falls
    // through to Float.
    for (const engine::OperationInfo* op : candidates) {
        engine::Arg arg;
        bool ok = false;
        switch (op->kind) {
            // An operation without an argument matches only when nothing follows its name, so
            // stray text is reported and not dropped.
            case engine::ArgKind::None: ok = argText.empty(); break;
            case engine::ArgKind::Bool:
                if (argText == "true" || argText == "True") { arg = engine::Arg::of(true); ok = true; }
                else if (argText == "false" || argText == "False") { arg = engine::Arg::of(false); ok = true; }
                break;
            case engine::ArgKind::Int: {
                int v = 0;
                if (parseInt(argText, v)) { arg = engine::Arg::of(v); ok = true; }
                break;
            }
            case engine::ArgKind::Float: {
                float v = 0;
                if (parseFloat(argText, v)) { arg = engine::Arg::of(v); ok = true; }
                break;
            }
            case engine::ArgKind::String:
                if (!argText.empty()) { arg = engine::Arg::of(argText); ok = true; }
                break;
            case engine::ArgKind::Object:
            // A component argument is also given as an object path, and the scene object itself is
            // passed on.
            case engine::ArgKind::Component:
                if (!argText.empty()) {
                    if (engine::SceneObject* o = rt.findByPath(argText)) {
                        arg = engine::Arg::of(o);
                        ok = true;
                    }
                }
                break;
            case engine::ArgKind::Asset: break;
        }
        if (!ok) continue;
        const engine::OperationInfo* chosen = op;
        engine::detail::guarded("scripted call", comp, [&] { chosen->call(*comp, arg); });
        return true;
    }
    error = "bad argument '" + argText + "' for " + typeName + "." + opName;
    return false;
}

bool moveAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    engine::SceneObject* obj = rt.findByPath(a.words.at(0));
    if (!obj) {
        error = "no object '" + a.words.at(0) + "'";
        return false;
    }
    // The three coordinates are parsed into a local first, so a bad one leaves the object where it
    // was.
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

// Registering a kind again replaces its handler, the built-in "call" and "move" included.
void registerAction(const std::string& kind, int minWords, ActionHandler handler) {
    handlers()[kind] = {minWords, std::move(handler)};
}

std::optional<Script> parseScript(const std::string& text, ScriptError& error) {
    Script script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the text.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto words = splitWords(line);
        // splitWords yields no empty words, so the first character exists once the list is known
        // not to be empty.
        if (words.empty() || words[0][0] == '#') continue;
        if (words[0] != "at" || words.size() < 3) {
            error = {number, "expected 'at <time> <action> ...'"};
            return std::nullopt;
        }
        ScriptAction a;
        a.line = number;
        if (!parseDouble(words[1], a.at) || a.at < 0.0) {
            error = {number, "bad time '" + words[1] + "'"};
            return std::nullopt;
        }
        a.kind = words[2];
        auto it = handlers().find(a.kind);
        if (it == handlers().end()) {
            error = {number, "unknown action '" + a.kind + "'"};
            return std::nullopt;
        }
        a.words.assign(words.begin() + 3, words.end());
        // Checked here so that handlers can index their first minWords words without testing the
        // count again.
        if (static_cast<int>(a.words.size()) < it->second.minWords) {
            error = {number, "too few words for '" + a.kind + "'"};
            return std::nullopt;
        }
        // The call argument is the rest of the line, so strings may hold blanks.
        if (a.kind == "call") a.rest = afterWords(line, 5);
        script.actions.push_back(std::move(a));
    }
    // input() stops at the first action not yet due, so the list must be in time order. The stable
    // sort keeps actions with equal times in the order they were written.
    std::stable_sort(script.actions.begin(), script.actions.end(),
                     [](const ScriptAction& x, const ScriptAction& y) { return x.at < y.at; });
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

void ScriptDriver::load(Script script) {
    script_ = std::move(script);
    next_ = 0;
    failure_.reset();
}

void ScriptDriver::input() {
    // Runs every action that has come due, not just one per frame. The small tolerance lets an
    // action at 5.0 run when the summed clock reads 4.9999995.
    while (!failure_ && next_ < script_.actions.size() && script_.actions[next_].at <= rt_.time() + 1e-6) {
        // next_ moves on before the action runs, so a failed action is not tried again.
        const ScriptAction& a = script_.actions[next_++];
        std::string error;
        if (!run(rt_, a, error)) failure_ = ScriptError{a.line, error};
    }
}

}  // namespace scenes

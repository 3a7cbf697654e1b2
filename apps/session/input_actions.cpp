// Session script actions for the keyboard and the hand controllers:
//   at 2.5 key <KeyName> down|up
//   at 3.0 button <ButtonName> down|up
#include <string>

#include "engine/input.hpp"
#include "actions.hpp"

namespace session {
namespace {

// Every check comes before the call into the input state, so a rejected line changes no key. The
// at() calls rely on the two-word minimum set in addInputActions.
bool keyAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    const std::string& name = a.words.at(0);
    const std::string& direction = a.words.at(1);
    auto key = engine::keyCodeFromName(name);
    // A name that maps to KeyCode::None is refused like an unknown one, so the line fails instead
    // of applying no real key.
    if (!key || *key == engine::KeyCode::None) {
        error = "unknown key '" + name + "'";
        return false;
    }
    // parseScript already refuses a third word; this covers an action passed straight to
    // ScriptDriver::run, which does not count words.
    if (a.words.size() > 2) {
        error = "unexpected '" + a.words.at(2) + "' after key " + name;
        return false;
    }
    // Stays false for "up". The match is exact, so "Down" is an error.
    bool down = false;
    if (direction == "down") down = true;
    else if (direction != "up") {
        error = "key " + name + ": expected 'down' or 'up', got '" + direction + "'";
        return false;
    }
    // Script actions run at step 1: the key belongs to the frame being stepped.
    engine::Input::applyKeyNow(rt, *key, down);
    return true;
}

// Same order of checks as keyAction: name, extra words, direction, then the change.
bool buttonAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    const std::string& name = a.words.at(0);
    const std::string& direction = a.words.at(1);
    auto button = engine::controllerButtonFromName(name);
    if (!button) {
        error = "unknown button '" + name + "'";
        return false;
    }
    if (a.words.size() > 2) {
        error = "unexpected '" + a.words.at(2) + "' after button " + name;
        return false;
    }
    bool down = false;
    if (direction == "down") down = true;
    else if (direction != "up") {
        error = "button " + name + ": expected 'down' or 'up', got '" + direction + "'";
        return false;
    }
    engine::Input::applyButtonNow(rt, *button, down);
    return true;
}

}  // namespace

void addInputActions(const AddAction& add) {
    add("key", 2, 2, keyAction);
    add("button", 2, 2, buttonAction);
}

}  // namespace session

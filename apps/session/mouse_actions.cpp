// Session script lines for the mouse:
//   at 2.0 mouse move <x> <y>        the pointer, in screen pixels
//   at 2.5 mouse down|up [button]    0 primary (the default), 1 secondary, 2 middle
#include <charconv>
#include <cmath>
#include <string>

#include "engine/input.hpp"
#include "actions.hpp"

namespace session {
namespace {

// The whole word must be a finite number: the end check refuses "12px", and isfinite refuses "inf"
// and "nan", which from_chars accepts.
bool number(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool mouseAction(engine::Runtime& rt, const ScriptAction& a, std::string& error) {
    const std::string& what = a.words.at(0);
    if (what == "move") {
        // The registered range of 1 to 3 words spans both forms, so each form checks its own
        // count: "mouse move 5" parses, then fails here when it runs.
        if (a.words.size() != 3) {
            error = "mouse move: expected '<x> <y>'";
            return false;
        }
        // Both coordinates are read into a local first, so a bad y leaves the pointer where it
        // was.
        engine::Vec2 p{0.0f};
        for (std::size_t i = 0; i < 2; ++i)
            if (!number(a.words.at(i + 1), p[static_cast<int>(i)])) {
                error = "mouse move: bad coordinate '" + a.words.at(i + 1) + "'";
                return false;
            }
        engine::Input::applyMousePositionNow(rt, p);
        return true;
    }
    if (what != "down" && what != "up") {
        error = "mouse: expected 'move', 'down' or 'up', got '" + what + "'";
        return false;
    }
    if (a.words.size() > 2) {
        error = "unexpected '" + a.words.at(2) + "' after mouse " + what;
        return false;
    }
    int button = 0;
    if (a.words.size() == 2) {
        const std::string& b = a.words.at(1);
        // Compared as text, so "01" is refused and the single digit left converts exactly: '2' -
        // '0' gives 2.
        if (b != "0" && b != "1" && b != "2") {
            error = "mouse " + what + ": button must be 0, 1 or 2, got '" + b + "'";
            return false;
        }
        button = b[0] - '0';
    }
    engine::Input::applyMouseButtonNow(rt, button, what == "down");
    return true;
}

}  // namespace

// The limits are the shortest and longest form together: "down" alone is 1 word, "move x y" is 3.
void addMouseActions(const AddAction& add) {
    add("mouse", 1, 3, mouseAction);  // move x y | down|up [button]
}

}  // namespace session

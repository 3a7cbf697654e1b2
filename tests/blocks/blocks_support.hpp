#pragma once
// What the building-block tests share: a trace of raised event lists (each note is also logged,
// so its place among the components' own log lines can be checked).
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "fixture.hpp"

namespace blocks_test {

class Trace {
public:
    template <class... A>
    void on(engine::EventList<A...>& list, std::string note) {
        list.addListener([this, note](A...) {
            items.push_back(note);
            engine::log::info(note);
        });
    }
    int count(const std::string& note) const {
        int n = 0;
        for (auto& i : items) n += i == note;
        return n;
    }
    std::vector<std::string> items;
};

// Texts of the system's info, warning and error entries, in order.
inline std::vector<std::string> systemLog() {
    std::vector<std::string> out;
    for (auto& e : engine::log::entries())
        if (!e.fromEngine && e.level != engine::log::Level::Debug) out.push_back(e.text);
    return out;
}

}  // namespace blocks_test

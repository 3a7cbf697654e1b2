/*
 * Watches objects and values once per frame and logs a line when one differs from the state
 * remembered in its record. The setup methods append a record with its starting state; lateUpdate
 * then walks windows, labels, sounds, clocks and levels in that order, so a window's opening is
 * logged before the text of the labels in it.
 */
#include "screen_log.hpp"

#include <cmath>
#include <limits>

namespace scenes {

using namespace engine;

int wholeSecondsUp(double seconds) {
    if (std::isnan(seconds)) return 0;
    const double up = std::ceil(seconds);
    // The limits are compared as doubles before the cast, because converting an out-of-range
    // double to int is undefined.
    if (up >= 2147483647.0) return std::numeric_limits<int>::max();
    if (up <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(up);
}

void ScreenLog::describe(TypeBuilder<ScreenLog>&) {}

void ScreenLog::label(Text* text, std::string prefix) { labels_.push_back({Ref<Text>(text), std::move(prefix), {}}); }

void ScreenLog::window(SceneObject* object, std::string opened, std::string closed) {
    windows_.push_back({Ref<SceneObject>(object), std::move(opened), std::move(closed), false});
}

void ScreenLog::sounds(AudioSource* source, std::string prefix) {
    // Starting from the current play count leaves out sounds played before the watch was set up.
    sounds_.push_back({Ref<AudioSource>(source), std::move(prefix), source ? source->playCount() : 0});
}

void ScreenLog::clock(Lumora::TimerScore::Timer* timer, Text* text, Image* fill) {
    clocks_.push_back({Ref<Lumora::TimerScore::Timer>(timer), Ref<Text>(text), Ref<Image>(fill)});
}

void ScreenLog::level(std::function<float()> read, float threshold, std::string above, std::string below,
                      bool fromBelow) {
    // An empty state makes the first reading only set the baseline; a state of false makes a first
    // reading above the threshold count as a crossing.
    levels_.push_back({std::move(read), threshold, std::move(above), std::move(below),
                       fromBelow ? std::optional<bool>(false) : std::nullopt});
}

void ScreenLog::lateUpdate() {
    for (Window& w : windows_) {
        const bool open = w.object && w.object->activeInHierarchy();
        if (open != w.open) {
            const std::string& what = open ? w.opened : w.closed;
            if (!what.empty()) log::info(what, this);
        }
        w.open = open;
    }
    for (Label& l : labels_) {
        Text* t = l.text.get();
        // A hidden label keeps its last shown text, so a change made while hidden is logged when
        // it reappears, and unchanged text is not repeated.
        if (!t || !t->sceneObject().activeInHierarchy() || t->text.empty() || t->text == l.shown) continue;
        l.shown = t->text;
        log::info(l.prefix + l.shown, this);
    }
    for (Sounds& s : sounds_) {
        AudioSource* source = s.source.get();
        if (!source) continue;
        // Several sounds may start within one frame, so this catches up record by record.
        for (; s.heard < source->playCount(); ++s.heard)
            if (const AudioSource::PlayRecord* r = source->played(s.heard)) log::info(s.prefix + r->clip, this);
    }
    for (Clock& c : clocks_) show(c);
    for (Level& l : levels_) {
        const bool above = l.read() > l.threshold;
        if (l.wasAbove && *l.wasAbove != above) log::info(above ? l.above : l.below, this);
        l.wasAbove = above;
    }
}

void ScreenLog::show(Clock& c) {
    Lumora::TimerScore::Timer* timer = c.timer.get();
    Text* text = c.text.get();
    if (!timer || !text) return;
    auto line = [&] {
        std::string s = "Reloj: " + text->text;
        if (Image* fill = c.fill.get()) s += " (relleno " + text::fixed(fill->fillAmount() * 100.0f, 0) + "%)";
        log::info(s, this);
    };
    if (!timer->isPlaying) {
        if (c.running) line();
        c.running = false;
        return;
    }
    // The small margin keeps a reading just over a whole second from rounding up: 10.00005 shows
    // 10, not 11.
    const int whole = wholeSecondsUp(timer->timeElapsed - 1e-4f);
    // Many frames share one whole second; comparing with shownSecond logs 20 once, and zero is
    // left to the end line.
    const bool fiveSeconds = whole != c.shownSecond && whole > 0 && whole % 5 == 0;
    if (!c.running || fiveSeconds) line();
    c.running = true;
    c.shownSecond = whole;
}

}  // namespace scenes

#pragma once
// What the headset shows, written to the log for the player: labels when their text changes,
// windows when they open and close, sounds when a watched source starts one, a clock with its
// fill image at its start, every five seconds and at its end, and values crossing a threshold.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "timerscore/Timer.hpp"

namespace scenes {

// The whole number of seconds at or above a clock reading, for the lines shown: a reading that
// is not a number shows 0, one beyond the int range its nearest end.
int wholeSecondsUp(double seconds);

class ScreenLog : public engine::Behaviour {
    ENGINE_COMPONENT(ScreenLog, engine::Behaviour)
public:
    void label(engine::Text* text, std::string prefix);
    void window(engine::SceneObject* object, std::string opened, std::string closed = {});
    void sounds(engine::AudioSource* source, std::string prefix);
    void clock(Lumora::TimerScore::Timer* timer, engine::Text* text, engine::Image* fill = nullptr);
    // A value read every frame; its crossings of the threshold are logged. Its first state is not,
    // unless it starts above and `fromBelow` says to count it as a crossing.
    void level(std::function<float()> read, float threshold, std::string above, std::string below,
               bool fromBelow = false);

protected:
    // After routines and delayed calls, so what changed in this frame is seen in this frame.
    void lateUpdate() override;

private:
    struct Label {
        engine::Ref<engine::Text> text;
        std::string prefix;
        std::string shown;
    };
    struct Window {
        engine::Ref<engine::SceneObject> object;
        std::string opened, closed;
        bool open = false;
    };
    struct Sounds {
        engine::Ref<engine::AudioSource> source;
        std::string prefix;
        std::size_t heard = 0;
    };
    struct Clock {
        engine::Ref<Lumora::TimerScore::Timer> timer;
        engine::Ref<engine::Text> text;
        engine::Ref<engine::Image> fill;
        bool running = false;
        int shownSecond = -1;
    };
    struct Level {
        std::function<float()> read;
        float threshold;
        std::string above, below;
        std::optional<bool> wasAbove;
    };
    void show(Clock& c);
    std::vector<Level> levels_;
    std::vector<Label> labels_;
    std::vector<Window> windows_;
    std::vector<Sounds> sounds_;
    std::vector<Clock> clocks_;
};

}  // namespace scenes

#pragma once
// Engine log: four levels (debug is for silent skips), captured for tests, optionally streamed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;

namespace log {

enum class Level { Debug, Info, Warning, Error };

struct Entry {
    Level level = Level::Info;
    std::string text;
    std::int64_t frame = 0;
    double time = 0.0;
    bool fromEngine = false;   // source "engine" or "system"
    std::string context;       // name of the context object, if any
};

const char* levelName(Level level);

void debug(std::string_view text, const Object* context = nullptr);
void info(std::string_view text, const Object* context = nullptr);
void warning(std::string_view text, const Object* context = nullptr);
void error(std::string_view text, const Object* context = nullptr);

// Messages written by the engine itself (source "engine").
void engineWrite(Level level, std::string_view text, const Object* context = nullptr);
void write(Level level, std::string_view text, const Object* context, bool fromEngine);

const std::vector<Entry>& entries();
void clear();
// Called for each new entry (the player prints them as they come).
void setListener(std::function<void(const Entry&)> listener);

}  // namespace log
}  // namespace engine

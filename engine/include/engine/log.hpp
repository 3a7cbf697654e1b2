#pragma once
// Engine log: four levels (debug is for silent skips), captured for tests, optionally streamed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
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
    std::string context;       // name of the context object, component or asset, if any
};

const char* levelName(Level level);

// What an entry is about: an object, a component or an asset (anything with a name).
class Context {
public:
    Context() = default;
    Context(std::nullptr_t) {}
    Context(const Object* object);
    template <class A>
        requires(!std::is_base_of_v<Object, A> && requires(const A& a) { std::string(a.name); })
    Context(const A* asset) {
        if (asset) name_ = asset->name;
    }
    template <class A>
        requires(!std::is_base_of_v<Object, A> && requires(const A& a) { std::string(a.name); })
    Context(const std::shared_ptr<A>& asset) : Context(asset.get()) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

void debug(std::string_view text, const Context& context = {});
void info(std::string_view text, const Context& context = {});
void warning(std::string_view text, const Context& context = {});
void error(std::string_view text, const Context& context = {});

// Messages written by the engine itself (source "engine").
void engineWrite(Level level, std::string_view text, const Context& context = {});
void write(Level level, std::string_view text, const Context& context, bool fromEngine);

const std::vector<Entry>& entries();
void clear();
// Whether entries are kept for entries() (tests read them; on by default). The player turns it
// off: it prints each entry through the listener and keeps none, so long sessions stay flat.
void setCapture(bool keep);
// Called for each new entry (the player prints them as they come).
void setListener(std::function<void(const Entry&)> listener);

}  // namespace log
}  // namespace engine

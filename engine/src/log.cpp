/*
 * Builds log entries and passes them to a stored list and to one optional listener. The level
 * functions and engineWrite all end in write and differ in the level and in the flag that marks
 * engine messages. The list, the capture switch and the listener are function-local statics, so
 * they are created on first use and code that runs before main can already log.
 */
#include "engine/log.hpp"

#include "engine/core.hpp"
#include "engine/runtime.hpp"

namespace engine::log {
namespace {
std::vector<Entry>& store() {
    static std::vector<Entry> entries;
    return entries;
}
bool& capturing() {
    static bool on = true;
    return on;
}
std::function<void(const Entry&)>& listener() {
    static std::function<void(const Entry&)> fn;
    return fn;
}
}  // namespace

const char* levelName(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "?";
}

Context::Context(const Object* object) {
    if (object) name_ = object->objectName();
}

void write(Level level, std::string_view text, const Context& context, bool fromEngine) {
    Entry e;
    e.level = level;
    e.text = std::string(text);
    e.fromEngine = fromEngine;
    e.context = context.name();
    // Without a current runtime, frame and time keep the values Entry starts with.
    if (Runtime* rt = Runtime::current()) {
        e.frame = rt->frameCount();
        e.time = rt->time();
    }
    // Switching capture off stops only the storing; the listener still gets the entry, here from
    // the local copy.
    if (!capturing()) {
        if (listener()) listener()(e);
        return;
    }
    store().push_back(e);
    if (listener()) listener()(store().back());
}

void debug(std::string_view text, const Context& context) { write(Level::Debug, text, context, false); }
void info(std::string_view text, const Context& context) { write(Level::Info, text, context, false); }
void warning(std::string_view text, const Context& context) { write(Level::Warning, text, context, false); }
void error(std::string_view text, const Context& context) { write(Level::Error, text, context, false); }
void engineWrite(Level level, std::string_view text, const Context& context) {
    write(level, text, context, true);
}

const std::vector<Entry>& entries() { return store(); }
void clear() { store().clear(); }
void setCapture(bool keep) {
    capturing() = keep;
    // Entries stored so far are dropped too.
    if (!keep) {
        store().clear();
        store().shrink_to_fit();
    }
}
void setListener(std::function<void(const Entry&)> fn) { listener() = std::move(fn); }

}  // namespace engine::log

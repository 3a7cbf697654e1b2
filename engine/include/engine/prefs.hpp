#pragma once
// Preferences: a key -> int / float / string store kept in a readable JSON file. The one place
// that keeps user data, so a save never leaves a torn file: it writes a temporary file in the
// same folder, flushes it to the disk and renames it over the old one.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "engine/runtime.hpp"

namespace engine {

class Preferences {
public:
    Preferences() = default;  // in memory only until open()
    // Orderly shutdown: unsaved values are written.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Uses the file at `file` from now on (its folder is created) and reads what it holds,
    // replacing the values in memory (unsaved values go to the file used so far first). A regular file that cannot be read (or is larger than 16 MB) is moved aside to
    // "<name>.corrupt" with an error log and the store starts empty. A path that cannot be used
    // (empty, a folder or another non-regular file, a folder that cannot be made) gives false
    // with the reason in `problem`; the store then stays in memory only.
    bool open(const std::filesystem::path& file, std::string* problem = nullptr);
    const std::filesystem::path& file() const { return file_; }
    bool hasFile() const { return !file_.empty(); }

    bool has(const std::string& key) const;
    // The default when the key is missing or holds another kind (a float reads a stored int).
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def = {}) const;

    // Keys and strings must be UTF-8 and floats finite: anything else is refused with an error,
    // since the file could not hold it.
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    std::size_t size() const { return values_.size(); }

    // Writes now. A failed write is an error log and false: the old file stays as it was and the
    // values stay in memory (still unsaved). In memory only, nothing is written and it is true.
    bool save();
    bool unsaved() const { return dirty_; }

    // The host's default file: $XDG_DATA_HOME/lumora/prefs.json (an absolute XDG_DATA_HOME),
    // else $HOME/.local/share/lumora/prefs.json; empty when neither is known.
    static std::filesystem::path defaultPath(const char* xdgDataHome, const char* home);
    static std::filesystem::path defaultPath();

private:
    using Value = std::variant<int, float, std::string>;
    bool checkKey(const std::string& key) const;
    void setAside(const std::string& reason);

    std::map<std::string, Value> values_;
    std::filesystem::path file_;
    bool dirty_ = false;
};

// The runtime's store; in memory only unless the host opens a file for it.
class PreferencesService : public Service {
public:
    explicit PreferencesService(Runtime& rt) : Service(rt, Slot::StateOnly) {}
    Preferences& store() { return store_; }

private:
    Preferences store_;
};

// The current runtime's preferences.
Preferences& preferences();
Preferences& preferences(Runtime& rt);

}  // namespace engine

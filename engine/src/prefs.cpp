/*
 * Keeps named whole numbers, floats and texts in memory and stores them as one JSON object in a
 * file. Opening loads all entries or none: a damaged file is renamed aside and the store starts
 * empty, while an unusable path is refused. Setters change only the map and raise dirty_; saving
 * writes a temporary file and renames it over the old one, and the destructor saves what is still
 * pending. An empty file_ means memory only, and saving then succeeds without writing.
 */
#include "engine/prefs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string errnoText(int err) { return std::strerror(err); }

// A store of a few keys is never near this: a larger file is not read, so a wrong or runaway
// file cannot take all memory (its text, the parsed document and the values each hold it).
constexpr long long kMaxFileBytes = 16ll << 20;

// Decodes each sequence and checks its value. The setters rely on this because the JSON library
// throws when it dumps text that is not valid UTF-8, which would make save throw.
bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        // The last byte of the sequence must lie inside the string: a two-byte lead at index 2 of
        // a 3-byte string is cut off.
        if (i + static_cast<std::size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        static constexpr std::uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is refused as
        // overlong.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// The float as the double with the same shortest text, so the file shows 0.1, not
// 0.10000000149011612, and reads back as the same float.
double readableDouble(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // Starts as the plain widened value, which stays if the text cannot be read back.
    double d = v;
    std::from_chars(buf, r.ptr, d);
    return d;
}

const char* jsonKind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "true/false";
        case Json::value_t::array: return "list";
        case Json::value_t::object: return "group";
        case Json::value_t::string: return "text";
        default: return "number";
    }
}

// A single write may take only part of the data, so it goes on from where the last one stopped. An
// interrupted call is retried; another error is handed back in err, before later calls can change
// errno.
bool writeAll(int fd, const std::string& data, int& err) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A rename survives a power loss only once its folder is flushed as well. Failure is ignored: the
// file itself is already in place.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A bare name such as prefs.json has an empty parent, which cannot be opened or created as a
// folder; it stands for the current one.
fs::path folderOf(const fs::path& file) {
    fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

Preferences::~Preferences() {
    if (dirty_) save();
}

// Returns false only when the path cannot be used. A damaged file still gives true, with an empty
// store, since the path itself can serve.
bool Preferences::open(const fs::path& file, std::string* problem) {
    auto refuse = [&](std::string why) {
        if (problem) *problem = std::move(why);
        file_.clear();
        return false;
    };
    // Switching files: what the old one has not received yet goes there first.
    if (dirty_ && hasFile()) save();
    values_.clear();
    dirty_ = false;
    file_.clear();
    if (file.empty()) return refuse("the path is empty");
    // A path ending in a slash has an empty filename, so it is caught here too.
    if (file.filename().empty() || file.filename() == "." || file.filename() == "..")
        return refuse("'" + file.string() + "' names a folder, not a file");

    const fs::path folder = folderOf(file);
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return refuse("'" + folder.string() + "' is not a folder");
    fs::create_directories(folder, ec);
    if (ec) return refuse("cannot make the folder '" + folder.string() + "': " + ec.message());

    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) {  // nothing stored yet
            // The file is not created yet; the first save does that.
            file_ = file;
            return true;
        }
        return refuse("cannot use '" + file.string() + "': " + errnoText(errno));
    }
    // Never moved aside: a folder or a device at the path is a wrong path, not a damaged file.
    if (S_ISDIR(st.st_mode)) return refuse("'" + file.string() + "' is a folder");
    if (!S_ISREG(st.st_mode)) return refuse("'" + file.string() + "' is not a regular file");
    // Set before the checks that follow, because setAside renames whatever file_ names.
    file_ = file;
    if (st.st_size > kMaxFileBytes) {
        setAside("it is larger than 16 MB");
        return true;
    }

    // Non-blocking, so that the call cannot hang should a pipe have taken the file's place since
    // the check above.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setAside(errnoText(errno));
        return true;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            setAside(errnoText(err));
            return true;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (static_cast<long long>(text.size()) > kMaxFileBytes) {  // grew since it was looked at
            ::close(fd);
            setAside("it is larger than 16 MB");
            return true;
        }
    }
    ::close(fd);

    // With exceptions off, bad input comes back as a discarded value instead of a throw.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        setAside(text.empty() ? "it is empty" : "it is not valid JSON");
        return true;
    }
    if (!doc.is_object()) {
        setAside("it holds a " + std::string(jsonKind(doc)) + ", not a group of keys");
        return true;
    }
    // Filled apart from values_, so an entry refused halfway leaves the store empty rather than
    // half loaded.
    std::map<std::string, Value> read;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const Json& v = it.value();
        const std::string& key = it.key();
        if (v.is_number_integer()) {
            // Signed and unsigned both land here; only what an int holds is ours.
            const bool fits = v.is_number_unsigned()
                                  ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                                  : v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                        v.get<std::int64_t>() <= std::numeric_limits<int>::max();
            // 2147483647 is accepted and 2147483648 is not; one such value sets the whole file
            // aside rather than being clipped.
            if (!fits) {
                setAside("'" + key + "' is too large for a whole number");
                return true;
            }
            read[key] = static_cast<int>(v.get<std::int64_t>());
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            // Tested after narrowing: 1e39 is a finite double but lies beyond the float range,
            // which ends near 3.4e38.
            if (!std::isfinite(static_cast<float>(d))) {
                setAside("'" + key + "' is too large for a number");
                return true;
            }
            read[key] = static_cast<float>(d);
        } else if (v.is_string()) {
            read[key] = v.get<std::string>();
        } else {
            setAside("'" + key + "' holds a " + std::string(jsonKind(v)) + ", not a number or text");
            return true;
        }
    }
    // dirty_ stays false, so loading alone never causes a write.
    values_ = std::move(read);
    return true;
}

void Preferences::setAside(const std::string& reason) {
    fs::path aside = file_;
    aside += ".corrupt";
    // The rename replaces an earlier .corrupt file, so only the latest one is kept. On success
    // file_ stays set and the next save makes a new file at the old path.
    if (::rename(file_.c_str(), aside.c_str()) == 0) {
        log::engineWrite(log::Level::Error, "Preferences file '" + file_.string() + "' cannot be read (" + reason +
                                                 "): kept aside as '" + aside.string() + "'; starting empty");
        syncFolder(folderOf(file_));
        return;
    }
    // Writing over a file that is still there would lose it for good.
    log::engineWrite(log::Level::Error, "Preferences file '" + file_.string() + "' cannot be read (" + reason +
                                             ") nor kept aside (" + errnoText(errno) +
                                             "); starting empty, and nothing is written this run");
    // With no path left, save does nothing and the unreadable file stays untouched.
    file_.clear();
}

bool Preferences::has(const std::string& key) const { return values_.count(key) > 0; }

int Preferences::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // A stored float is not cut down to an int; a value of another type counts as absent and gives
    // the default.
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return def;
}

float Preferences::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const float* v = std::get_if<float>(&it->second)) return *v;
    // Whole numbers are accepted because a file edited by hand may say 3 where 3.0 was meant, and
    // 3 loads as an int.
    if (const int* v = std::get_if<int>(&it->second)) return static_cast<float>(*v);
    return def;
}

std::string Preferences::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return def;
}

bool Preferences::checkKey(const std::string& key) const {
    if (validUtf8(key)) return true;
    log::engineWrite(log::Level::Error, "Preference key refused: not valid UTF-8");
    return false;
}

// Replaces an earlier value whatever its type, and marks the store dirty even when the value is
// the same.
void Preferences::setInt(const std::string& key, int value) {
    if (!checkKey(key)) return;
    values_[key] = value;
    dirty_ = true;
}

void Preferences::setFloat(const std::string& key, float value) {
    if (!checkKey(key)) return;
    // JSON has no NaN or infinity; the library would write null, and the next open would then set
    // the whole file aside.
    if (!std::isfinite(value)) {
        log::engineWrite(log::Level::Error, "Preference '" + key + "' refused: not a finite number");
        return;
    }
    values_[key] = value;
    dirty_ = true;
}

void Preferences::setString(const std::string& key, const std::string& value) {
    if (!checkKey(key)) return;
    if (!validUtf8(value)) {
        log::engineWrite(log::Level::Error, "Preference '" + key + "' refused: text not valid UTF-8");
        return;
    }
    values_[key] = value;
    dirty_ = true;
}

void Preferences::remove(const std::string& key) {
    // Removing an absent key changes nothing and so asks for no save.
    if (values_.erase(key) > 0) dirty_ = true;
}

// The old file stays whole until the final rename, so a failure at an earlier step costs nothing.
// dirty_ is cleared only at the end, which leaves a failed save to be tried again.
bool Preferences::save() {
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    Json doc = Json::object();
    for (const auto& [key, value] : values_) {
        // A float goes out as a double with a decimal point, 3.0 rather than 3, so it loads as a
        // float again.
        if (const int* i = std::get_if<int>(&value)) doc[key] = *i;
        else if (const float* f = std::get_if<float>(&value)) doc[key] = readableDouble(*f);
        else doc[key] = std::get<std::string>(value);
    }
    const std::string text = doc.dump(2) + "\n";

    const fs::path folder = folderOf(file_);
    // Made beside the target, because a rename works only within one file system. mkstemp replaces
    // the X's in place, so tmpl then holds the real name.
    std::string tmpl = file_.string() + ".tmp-XXXXXX";
    int err = 0;
    int fd = ::mkstemp(tmpl.data());
    // Kept apart from fd, which becomes -1 once closed while the temporary file still has to be
    // removed.
    const bool created = fd >= 0;
    auto fail = [&](const char* what) {
        if (fd >= 0) ::close(fd);
        if (created) ::unlink(tmpl.c_str());
        log::engineWrite(log::Level::Error, "Preferences not saved to '" + file_.string() + "' (" + what + ": " +
                                                 errnoText(err) + "); the old file is kept and the values stay in memory");
        return false;
    };
    if (fd < 0) {
        err = errno;
        return fail("create");
    }
    struct stat st {};
    // mkstemp makes the file private to its owner; the old file's permissions are carried over,
    // and a first save keeps the private ones.
    if (::stat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
    if (!writeAll(fd, text, err)) return fail("write");
    // Flushed before the rename: otherwise a crash could leave the real name pointing at data that
    // never reached the disk.
    if (::fsync(fd) != 0) {
        err = errno;
        return fail("flush");
    }
    if (::close(fd) != 0) {
        err = errno;
        // The descriptor must not be closed again after a failed close, as its number may already
        // belong to another file.
        fd = -1;
        return fail("close");
    }
    fd = -1;
    // Replaces the old file in one step, so a reader finds either the old text or the new, never a
    // part.
    if (::rename(tmpl.c_str(), file_.c_str()) != 0) {
        err = errno;
        return fail("rename");
    }
    syncFolder(folder);
    dirty_ = false;
    return true;
}

// A relative or empty data folder is ignored in favour of the home folder. With neither usable the
// path is empty, which open refuses.
fs::path Preferences::defaultPath(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute())
        return fs::path(xdgDataHome) / "lumora" / "prefs.json";
    if (home && *home) return fs::path(home) / ".local" / "share" / "lumora" / "prefs.json";
    return {};
}

fs::path Preferences::defaultPath() { return defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

Preferences& preferences(Runtime& rt) { return rt.service<PreferencesService>().store(); }
Preferences& preferences() { return preferences(runtime()); }

}  // namespace engine

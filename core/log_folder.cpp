/*
 * Picks and creates the folder that logs go into. The first choice is a "logs" folder beside the
 * program folder, tried only when that path is given. If that folder can't be made or written, the
 * second choice is "qxassistant/logs" under the state folder. The state folder comes from
 * XDG_STATE_HOME, or else HOME plus ".local/state". The second path is built with all its parents.
 * The result is empty when both places fail.
 */
#include "core/log_folder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder we can write files into, created when missing (its parent must exist).
bool usableFolder(const std::string& path, mode_t mode) {
    // An existing path makes mkdir fail with EEXIST, which is accepted. The stat and access checks
    // then reject a plain file of that name, or a folder this process can't write into or enter.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Creates every missing folder of an absolute path, like mkdir -p.
bool makePath(const std::string& path) {
    // The search starts at index 1 so the root is never made on its own. For
    // "/h/u/.local/state/qxassistant/logs", it makes "/h", "/h/u" and so on up to
    // ".../qxassistant", and usableFolder then makes and checks "logs".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return usableFolder(path, 0700);
}

std::string stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative values are ignored, so they fall through to HOME.
    if (state && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state";
    return std::string();
}

}  // namespace

std::string PrepareLogFolder(const std::string& programFolder) {
    std::string beside = programFolder;
    while (beside.size() > 1 && beside.back() == '/') beside.pop_back();
    beside += "/logs";
    // An empty programFolder would have turned into "/logs" after the append, so it is refused
    // here.
    if (!programFolder.empty() && usableFolder(beside, 0755)) return beside;
    const std::string state = stateFolder();
    if (state.empty()) return std::string();
    const std::string logs = state + "/qxassistant/logs";
    return makePath(logs) ? logs : std::string();
}

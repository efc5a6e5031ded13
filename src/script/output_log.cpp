// LOGFILE lines: pointing the log at a file.

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "script/script.h"

namespace {
/// Scripts may separate directories with "\" as well as "/".
std::string file_system_path(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    return result;
}

bool is_directory(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to a directory counts as one.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// Creates the one missing level of the log's directory, as the script names it.
void make_log_directory(SessionState& state) {
    std::size_t separator = state.log_path.find_last_of("\\/");
    state.log_dir = separator == std::string::npos ? std::string()
                                                   : state.log_path.substr(0, separator);
    if (state.log_dir.empty() || state.log_dir.back() == ':') return;
    std::string dir = file_system_path(state.log_dir);
    // The NUL test comes first because c_str() would end the name there, and another directory
    // would be looked up or made. mkdir makes one level, so a missing parent ends in the message
    // too.
    if (dir.find('\0') != std::string::npos ||
        (!is_directory(dir) && mkdir(dir.c_str(), 0777) != 0)) {
        log_format(state.log, "Unable to create directory %s\n", {state.log_dir});
    }
}

int open_log_file(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return -1;
    int fd;
    do {
        // An existing file is emptied, so naming the same log twice in a script keeps only the
        // later output.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
}  // namespace

void switch_log(SessionState& state, std::string_view line) {
    state.log_path = trimmed(value_of(line));
    // Done before log_close, so a failure is told in the log being left.
    make_log_directory(state);
    // The old log must be closed before its descriptor is replaced below.
    log_close(state.log);
    int fd = open_log_file(file_system_path(state.log_path));
    if (fd >= 0) {
        state.log.fd = fd;
        state.log.path = state.log_path;
    } else if (!state.log_path.empty()) {
        // open_log_file returns -1 for an empty value too, which asks for standard output and is
        // no error.
        log_format(state.log, "Unable to open file %s\n", {state.log_path});
    }
    log_format(state.log, "\r\n%s", {state.prompt});
}

// The plan of a LOGFILE value.

#include "script/log_file_plan.h"

// Works out from the text of a LOGFILE value alone which file and directory it means:
// plan_log_file splits it, and log_directory_step judges the resulting directory part.
std::string file_system_path(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    return result;
}

LogFilePlan plan_log_file(std::string_view value) {
    LogFilePlan plan;
    plan.path = value;
    plan.file = file_system_path(value);
    std::size_t separator = value.find_last_of("\\/");
    if (separator != std::string_view::npos) plan.directory = value.substr(0, separator);
    // The empty test must come first, as size() - 1 would wrap round. "logs/" has its separator at
    // 4, the last index, so it names no file; "logs/x" does.
    plan.names_file = !value.empty() && value.find('\0') == std::string_view::npos &&
                      separator != value.size() - 1;
    return plan;
}

LogDirectoryStep log_directory_step(const LogFilePlan& plan) {
    if (plan.directory.empty()) return LogDirectoryStep::None;
    if (plan.directory.back() == ':') return LogDirectoryStep::NeverCreated;
    // A NUL would make the file system see a different name.
    if (plan.directory.find('\0') != std::string::npos) return LogDirectoryStep::Unusable;
    return LogDirectoryStep::CreatedWhenMissing;
}

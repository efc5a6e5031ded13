// Writing to the current log.

#include "output/log_stream.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace {
constexpr int kStandardOutput = 1;

/// Writes as much as it can; returns the number of bytes written.
std::size_t write_fully(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}
}  // namespace

bool log_is_file(const LogStream& log) { return log.fd != kStandardOutput; }

void log_write(LogStream& log, std::string_view text) {
    if (text.empty()) return;
    if ((!log_is_file(log) || log.file_is_terminal) && log.before_standard_output) {
        log.before_standard_output(log.hook_context, text);
    }
    std::size_t done = write_fully(log.fd, text);
    log.position += done;
    if (done == text.size() || !log_is_file(log)) return;
    // The file cannot take more (disk full, I/O error): say so once and keep
    // the output on standard output, starting with what the file refused.
    std::string path = log.path;
    ++log.files_refused_writes;
    log_close(log);
    log_format(log, "Unable to write file %s\n", {path});
    if (log.before_standard_output) log.before_standard_output(log.hook_context, text.substr(done));
    write_fully(kStandardOutput, text.substr(done));
}

void log_format(LogStream& log, std::string_view format,
                std::initializer_list<std::string_view> args) {
    std::string text;
    text.reserve(format.size() + 64);
    const std::string_view* arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
            arg != args.end()) {
            text.append(*arg++);
            ++i;
        } else {
            text.push_back(format[i]);
        }
    }
    log_write(log, text);
}

std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

void log_close(LogStream& log) {
    if (log_is_file(log)) close(log.fd);
    log.fd = kStandardOutput;
    log.position = 0;
    log.path.clear();
    log.file_is_terminal = false;
}

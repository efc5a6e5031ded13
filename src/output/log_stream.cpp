// Writing to the current log.

#include "output/log_stream.h"

#include <unistd.h>
#include <cstring>
#include <string>

#include "output/descriptor.h"

#include "output/secret_mask.h"

namespace {
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

void note_last_byte(bool& mid_line, std::string_view written) {
    if (!written.empty()) mid_line = written.back() != '\n';
}

void tell_failure(LogStream& log, SinkFailure failure, std::string_view path) {
    if (log.on_failure) log.on_failure(log.failure_context, failure, path);
}

void write_standard_output(LogStream& log, std::string_view text) {
    if (log.before_standard_output) log.before_standard_output(log.hook_context, text);
    Written written = write_all(kStandardOutput, text);
    note_last_byte(log.standard_output_mid_line, text.substr(0, written.bytes));
    if (written.bytes == text.size()) return;
    tell_failure(log, SinkFailure::StandardOutputNotWritten, {});
    if (log.standard_output_failed) return;
    log.standard_output_failed = true;
    std::string message = "ostrel: unable to write standard output: ";
    message += std::strerror(written.error);
    message += '\n';
    (void)write_all(kStandardError, message);   // nowhere left to tell that this failed
}
}   // namespace

bool log_is_file(const LogStream& log) { return log.fd != kStandardOutput; }

bool log_mid_line(const LogStream& log) {
    if (log.mask && secret_mask_holds(*log.mask)) return true;   // bytes of a line are held
    return log_is_file(log) ? log.file_mid_line : log.standard_output_mid_line;
}

void log_write(LogStream& log, std::string_view text) {
    if (text.empty()) return;
    if (SecretMask* mask = log.mask) {
        std::string decided;
        secret_mask_feed(*mask, text, decided);
        // The program's own messages on the way (a log file that failed) go
        // out as they are.
        log.mask = nullptr;
        log_write(log, decided);
        log.mask = mask;
        return;
    }
    if (!log_is_file(log)) {
        write_standard_output(log, text);
        return;
    }
    if (log.file_is_terminal && log.before_standard_output) {
        log.before_standard_output(log.hook_context, text);
    }
    Written written = write_all(log.fd, text);
    note_last_byte(log.file_mid_line, text.substr(0, written.bytes));
    if (written.bytes == text.size()) return;
    // The file cannot take more (disk full, I/O error): say so once and keep
    // the output on standard output, starting with what the file refused.
    std::string path = log.path;
    log_close(log);
    tell_failure(log, SinkFailure::LogFileNotWritten, path);
    log_format(log, "Unable to write file %s\n", {path});
    write_standard_output(log, text.substr(written.bytes));
}

void log_release_held(LogStream& log) {
    if (!log.mask) return;
    std::string held;
    secret_mask_release(*log.mask, held);
    SecretMask* mask = log.mask;
    log.mask = nullptr;
    log_write(log, held);
    log.mask = mask;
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
    log.path.clear();
    log.file_is_terminal = false;
    log.file_mid_line = false;
}

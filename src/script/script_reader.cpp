// Reading the script in binary, one physical line at a time.

#include "script/script_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "output/descriptor.h"
#include "script/script_lines.h"

namespace {
constexpr std::size_t kReadSize = 64 * 1024;

/// Refills the buffer; false at the end of the file or on a read error,
/// which ends the script like its end.
bool refill(ScriptReader& script) {
    if (script.at_end) return false;
    for (;;) {
        ssize_t n = read(script.fd, script.buffer.data(), script.buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            script.at_end = true;
            return false;
        }
        script.pos = 0;
        script.end = static_cast<std::size_t>(n);
        return true;
    }
}
}   // namespace

bool open_script(ScriptReader& script, const std::string& name) {
    if (name.find('\0') != std::string::npos) return false;
    int fd = open_retrying(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return false;
    }
    script.fd = fd;
    script.buffer.resize(kReadSize);
    script.pos = script.end = 0;
    script.at_end = false;
    return true;
}

void close_script(ScriptReader& script) {
    if (script.fd >= 0) close(script.fd);
    script.fd = -1;
}

ScriptRead read_script_line(ScriptReader& script, std::string& line) {
    line.clear();
    // Only the first characters of a line are kept: enough to tell an
    // over-long line, and whether a carriage return ends it.
    constexpr std::size_t kKept = kMaxLineLength + 2;
    std::size_t length = 0;
    bool read_any = false;
    bool saw_line_feed = false;
    char last = 0;
    while (!saw_line_feed) {
        if (script.pos == script.end && !refill(script)) break;
        const char* begin = script.buffer.data() + script.pos;
        std::size_t available = script.end - script.pos;
        const void* lf = std::memchr(begin, '\n', available);
        std::size_t take =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : available;
        if (take > 0) {
            if (line.size() < kKept) line.append(begin, std::min(take, kKept - line.size()));
            length += take;
            last = begin[take - 1];
        }
        read_any = true;
        script.pos += take;
        if (lf) {
            ++script.pos;
            saw_line_feed = true;
        }
    }
    if (!read_any) return ScriptRead::End;
    if (saw_line_feed && length > 0 && last == '\r') --length;
    if (length > kMaxLineLength) {
        line.clear();
        return ScriptRead::TooLong;
    }
    line.resize(length);
    return ScriptRead::Line;
}

std::size_t count_script_lines(const std::string& name) {
    // Only a regular file can be read twice: a pipe's lines would be gone,
    // and opening one again could wait for a writer for ever.
    struct stat info;
    if (name.find('\0') != std::string::npos || stat(name.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        return 0;
    }
    ScriptReader script;
    if (!open_script(script, name)) return 0;
    std::size_t lines = 0;
    bool unterminated = false;
    while (refill(script)) {
        std::string_view block(script.buffer.data(), script.end);
        for (std::size_t at = block.find('\n'); at != block.npos; at = block.find('\n', at + 1)) {
            ++lines;
        }
        unterminated = block.back() != '\n';
    }
    close_script(script);
    return lines + (unterminated ? 1 : 0);
}

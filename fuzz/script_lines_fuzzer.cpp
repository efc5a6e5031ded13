// The script reader and the line helpers on arbitrary script bytes, read
// through buffers of any size: every physical line comes back once, whole or
// reported as over-long, and each is taken apart as the simple rules say.

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdlib>

#include "fuzz_input.h"
#include "output/blanks.h"
#include "script/script_lines.h"
#include "script/script_reader.h"

namespace {
struct PhysicalLine {
    std::string text;   ///< without its line feed, and without the CR before it
    bool too_long;
};

/// The script split the plain way.
std::vector<PhysicalLine> physical_lines(std::string_view script) {
    std::vector<PhysicalLine> lines;
    std::size_t at = 0;
    while (at < script.size()) {
        std::size_t lf = script.find('\n', at);
        std::string_view line = script.substr(at, lf == std::string_view::npos ? lf : lf - at);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({std::string(line), line.size() > kMaxLineLength});
        if (lines.back().too_long) lines.back().text.clear();
        at = lf == std::string_view::npos ? script.size() : lf + 1;
    }
    return lines;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string reference_trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string reference_upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

void check_line_helpers(const std::string& raw) {
    std::string line = raw;
    trim_blanks_in_place(line);
    check_equal(line, reference_trim(raw), "trim_blanks_in_place");
    std::string_view view = trim_blanks(raw);
    check(view.empty() ||
              (view.data() >= raw.data() && view.data() + view.size() <= raw.data() + raw.size()),
          "trim_blanks() points outside its text");

    std::string upper = line;
    to_upper(upper);
    check_equal(upper, reference_upper(line), "to_upper");

    std::size_t last_equals = line.rfind('=');
    std::string keyword = keyword_of(line);
    check_equal(keyword,
                last_equals == std::string::npos
                    ? ""
                    : reference_upper(reference_trim(line.substr(0, last_equals))),
                "keyword_of");
    std::size_t first_equals = line.find('=');
    check_equal(value_of(line),
                first_equals == std::string::npos ? "" : line.substr(first_equals + 1), "value_of");

    LineKind want = LineKind::Command;
    if ((holds(upper, "BYE") || holds(upper, "EX") || holds(upper, "LOG") || holds(upper, "QUI")) &&
        !holds(upper, "SHO")) {
        want = LineKind::EndSession;
    }
    if (holds(keyword, "LOGFILE"))
        want = LineKind::LogFile;
    else if (holds(keyword, "LOGIN"))
        want = LineKind::Login;
    else if (holds(keyword, "HOST"))
        want = LineKind::Host;
    check(classify_line(upper, keyword) == want, "classify_line");

    std::string value(trim_blanks(value_of(line)));
    std::string user = "unset", password = "unset";
    bool split = split_login(value, user, password);
    std::size_t first_slash = value.find('/');
    check(split == (first_slash != std::string::npos),
          "split_login found a slash that is not there");
    if (split) {
        check_equal(password, reference_trim(value.substr(first_slash + 1)),
                    "split_login password");
        check_equal(user, reference_trim(value.substr(0, value.rfind('/'))), "split_login user");
    }

    std::string name = complete_script_name(line);
    bool has_s = holds(line, ".s") || holds(line, ".S");
    check_equal(name, has_s ? line : line + ".scr", "complete_script_name");
}
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Small buffers put the ends of reads everywhere in a line.
    std::size_t buffer_size =
        input.ConsumeBool() ? 64 * 1024 : input.ConsumeIntegralInRange<std::size_t>(1, 300);
    std::string script = input.ConsumeRemainingBytesAsString();

    int fd = memfd_create("script", MFD_CLOEXEC);
    if (fd < 0 || write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        std::abort();
    }
    ScriptReader reader;
    reader.fd = fd;
    reader.buffer.resize(buffer_size);

    std::vector<PhysicalLine> want = physical_lines(script);
    std::string line;
    for (const PhysicalLine& expected : want) {
        ScriptRead read = read_script_line(reader, line);
        check(read != ScriptRead::End, "the script ended early");
        check(read == (expected.too_long ? ScriptRead::TooLong : ScriptRead::Line),
              "an over-long line taken for a line, or the other way");
        check_equal(line, expected.text, "a line that is not the script's");
        if (read == ScriptRead::Line) check_line_helpers(line);
    }
    check(read_script_line(reader, line) == ScriptRead::End, "lines after the end of the script");
    check(read_script_line(reader, line) == ScriptRead::End, "the end of the script does not last");
    close_script(reader);
    return 0;
}

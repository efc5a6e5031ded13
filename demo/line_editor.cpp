// Line editing: Backspace and Delete erase, Ctrl-U clears, Ctrl-D on an
// empty line ends the session.

#include "line_editor.h"

namespace {
constexpr char kBackspace = '\b';
constexpr char kDelete = 127;
constexpr char kEraseLine = 21;   // Ctrl-U
constexpr char kEndKey = 4;       // Ctrl-D
constexpr char kBell = 7;

bool typeable(char key) {
    auto byte = static_cast<unsigned char>(key);
    return byte >= 32 && key != kDelete;
}

bool keys_waiting(const Connection& connection) {
    return connection.next_key < connection.keys.size();
}

/// What the screen shows for `key`; edits `line`.
std::string edit(std::string& line, char key) {
    std::string feedback;
    if (key == kBackspace || key == kDelete) {
        if (!line.empty()) {
            line.pop_back();
            feedback = "\b \b";
        }
    } else if (key == kEraseLine) {
        for (std::size_t i = 0; i < line.size(); ++i) feedback += "\b \b";
        line.clear();
    } else if (typeable(key)) {
        if (line.size() < kMaxLineLength) {
            line.push_back(key);
            feedback.push_back(key);
        } else {
            feedback.push_back(kBell);
        }
    }
    return feedback;
}
}   // namespace

LineRead read_line(Connection& connection, bool echo) {
    LineRead line{Input::Ok, {}};
    // Echo of keys that arrived together goes out together, as a device's does.
    std::string echoed;
    for (;;) {
        if (!keys_waiting(connection) && !echoed.empty()) {
            if (!send_text(connection, echoed)) return {Input::Closed, {}};
            echoed.clear();
        }
        KeyRead read = read_key(connection);
        if (read.status != Input::Ok) return {read.status, {}};
        if (read.key == kEnterKey) {
            echoed += "\r\n";
            return send_text(connection, echoed) ? line : LineRead{Input::Closed, {}};
        }
        if (read.key == kEndKey && line.text.empty()) return {Input::EndKey, {}};
        std::string feedback = edit(line.text, read.key);
        if (echo && device_echoes(connection.telnet)) echoed += feedback;
    }
}

// A command's output without its echo and its prompt.

#include "device/output_only.h"

#include "device/prompt_line.h"

namespace {
using Stage = OutputOnly::Stage;

/// After the echo: everything up to the last LF goes out, the rest is held.
void take_output(OutputOnly& only, std::string_view text, std::string& out) {
    std::size_t last_lf = text.rfind('\n');
    if (last_lf != std::string_view::npos) {
        out += only.held;
        only.held.clear();
        only.line_passing = false;
        out.append(text.substr(0, last_lf + 1));
        text.remove_prefix(last_lf + 1);
    }
    if (only.line_passing) {
        out.append(text);
    } else if (only.held.size() + text.size() > kMaxWatchedLine) {
        out += only.held;
        out.append(text);
        only.held.clear();
        only.line_passing = true;
    } else {
        only.held.append(text);
    }
}

/// No echo after all: what was held is output.
void echo_not_seen(OutputOnly& only, std::string_view text, std::string& out) {
    std::string held = std::move(only.held);
    only.held.clear();
    only.stage = Stage::Output;
    held.append(text);
    take_output(only, held, out);
}
}   // namespace

OutputOnly output_only_start(std::string_view command, bool echo_awaited) {
    OutputOnly only;
    only.echo = echo_watch_start(command);
    // A command of blanks only has no echo to look for.
    only.stage = echo_awaited && !only.echo.done ? Stage::AwaitingEcho : Stage::Output;
    return only;
}

void output_only_feed(OutputOnly& only, std::string_view text, std::string& out) {
    while (!text.empty()) {
        switch (only.stage) {
            case Stage::AwaitingEcho: {
                std::size_t behind = echo_watch_feed(only.echo, text);
                if (!only.echo.done) {
                    only.held.append(text);
                    if (only.held.size() > kMaxHeldBeforeEcho) echo_not_seen(only, {}, out);
                    return;
                }
                if (!only.echo.found) {
                    echo_not_seen(only, text, out);
                    return;
                }
                only.held.clear();
                text.remove_prefix(behind);
                only.stage = Stage::OnEchoLine;
                break;
            }
            case Stage::OnEchoLine: {
                std::size_t end = text.find_first_of("\r\n");
                if (end == std::string_view::npos) return;   // the rest of the echo's line
                bool cr = text[end] == '\r';
                text.remove_prefix(end + 1);
                only.stage = cr ? Stage::AfterEchoCr : Stage::EditorEnd;
                break;
            }
            case Stage::AfterEchoCr:
                // CR LF ends the echo's line, even cut between two reads.
                if (text.front() == '\n') text.remove_prefix(1);
                only.stage = Stage::EditorEnd;
                break;
            case Stage::EditorEnd:
                while (!text.empty() && only.matched < kEditorEnd.size() &&
                       text.front() == kEditorEnd[only.matched]) {
                    text.remove_prefix(1);
                    ++only.matched;
                }
                if (only.matched == kEditorEnd.size()) {
                    only.stage = Stage::Output;
                } else if (!text.empty()) {
                    // Something else: what looked like its start is output.
                    only.stage = Stage::Output;
                    take_output(only, kEditorEnd.substr(0, only.matched), out);
                }
                break;
            case Stage::Output: take_output(only, text, out); return;
        }
    }
}

void output_only_finish(OutputOnly& only, bool at_prompt, std::string& out) {
    if (only.stage == Stage::AwaitingEcho) echo_not_seen(only, {}, out);
    if (only.stage == Stage::EditorEnd) take_output(only, kEditorEnd.substr(0, only.matched), out);
    if (!at_prompt) out += only.held;
    only.held.clear();
    only.line_passing = false;
}

#pragma once
// Leaves answered pager prompts out of the log. A prompt such as " --More-- "
// stands on a line of its own; once it is answered, the host erases it with
// backspaces, CR and spaces, or ANSI sequences and writes the next page over
// it. Left in, both show up in the log between two lines of output.
//
// Sans-I/O: fed the text of each read (after the telnet layer), it appends to
// the log text what is decided, and holds back only the unfinished line after
// the last LF (a prompt waits for its answer at the end of one) and, after an
// answer, the few bytes that may yet turn out to be an erase. Every byte it
// does not strip reaches the log unchanged and in order.

#include <cstddef>
#include <string>
#include <string_view>

/// A longer unfinished line is no prompt line: it goes to the log as it comes.
inline constexpr std::size_t kPagerStripLineCap = 4096;
/// A longer run of spaces after an answer is output, not erase; so at most
/// about this many bytes are held undecided after an answer.
inline constexpr std::size_t kPagerStripEraseCap = 256;
/// A read may end inside a prompt, right after the word that has it
/// answered ("Press <SPACE>| to continue"); the rest of it comes in front
/// of the erase: at most this many printable characters, a screen line.
inline constexpr std::size_t kPagerStripPromptTail = 80;

struct PagerStrip {
    std::string line;            ///< the unfinished line since the last LF
    bool line_passing = false;   ///< it outgrew the cap: the rest of it goes straight out
    bool after_answer = false;   ///< `line` is an answered prompt: an erase may follow
    bool erasing = false;        ///< the erase has begun: the prompt is dropped
    std::string erase;           ///< what followed the answer, still undecided
};

/// Takes `data` in; appends to `log_text` what can be written now.
void pager_strip_feed(PagerStrip& strip, std::string_view data, std::string& log_text);
/// The pager prompt was answered. When the held line holds a pager prompt,
/// it is dropped as soon as an erase follows, and the erase with it. A
/// prompt seen on an earlier line (in an echo) or in an unfinished line of
/// output that goes on without an erase leaves the text as it came.
void pager_strip_answered(PagerStrip& strip, std::string& log_text);
/// A prompt left unanswered, or the end of the command: everything held goes
/// to `log_text` and the strip starts afresh.
void pager_strip_release(PagerStrip& strip, std::string& log_text);

/// How much of `text` (what followed an answered prompt) is erase.
struct EraseScan {
    std::size_t erase_length = 0;   ///< this prefix of `text` is erase (or prompt tail)
    bool decided = false;           ///< false: the bytes after the prefix may yet be erase
};

/// The erase pieces: backspaces; CR (CR NUL too) not followed by LF;
/// ESC [ n D; ESC [ n K; and a run of spaces, but only one closed by a
/// backspace, a CR or ESC [ n D (configuration lines start with spaces).
/// With `prompt_tail_allowed`, the printable rest of the prompt, at most
/// kPagerStripPromptTail characters, may stand in front when a piece follows
/// it directly.
EraseScan scan_erase(std::string_view text, bool prompt_tail_allowed);

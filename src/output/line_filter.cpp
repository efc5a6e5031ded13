// Drop and mask rules, line by line, with PCRE2's JIT.

#include "output/line_filter.h"

#include <array>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {
/// A pattern that backtracks without end on a long line gives up here
/// instead of holding the run.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMost = 1024 * 1024;
}   // namespace

struct CompiledPattern {
    pcre2_code* code = nullptr;
    bool jit = false;   ///< compiled by the JIT: matched through its fast entry
    /// What PCRE2 knows of every match, tested before the match is tried:
    /// most lines fail these at once, and a call costs more than the tests.
    bool first_known = false;   ///< an anchored pattern: `first` holds its first bytes
    std::array<bool, 256> first{};
    bool required_known = false;   ///< every match holds `required` (in either case)
    char required = 0;
    char required_other_case = 0;
    std::uint32_t min_length = 0;
    pcre2_match_data* match = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    std::uint32_t groups = 0;

    ~CompiledPattern() {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
};

LineFilter::LineFilter() = default;
LineFilter::~LineFilter() = default;
LineFilter::LineFilter(LineFilter&&) noexcept = default;
LineFilter& LineFilter::operator=(LineFilter&&) noexcept = default;

namespace {
std::string pcre2_words(int code) {
    PCRE2_UCHAR text[256];
    int length = pcre2_get_error_message(code, text, sizeof text);
    if (length < 0) return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

char swap_case(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

bool holds(std::string_view line, char c) {
    return std::memchr(line.data(), c, line.size()) != nullptr;
}

/// From PCRE2's own analysis: the bytes an anchored pattern's match can
/// begin with, and a byte every match holds (for an unanchored pattern its
/// first, else the last one PCRE2 names). A caseless pattern reports a byte
/// in one case only, so both are taken.
void set_sieve(CompiledPattern& pattern) {
    std::uint32_t options = 0;
    std::uint32_t first_type = 0;
    std::uint32_t first_unit = 0;
    std::uint32_t last_type = 0;
    std::uint32_t last_unit = 0;
    const std::uint8_t* bitmap = nullptr;
    pcre2_pattern_info(pattern.code, PCRE2_INFO_MINLENGTH, &pattern.min_length);
    pcre2_pattern_info(pattern.code, PCRE2_INFO_ALLOPTIONS, &options);
    pcre2_pattern_info(pattern.code, PCRE2_INFO_FIRSTCODETYPE, &first_type);
    pcre2_pattern_info(pattern.code, PCRE2_INFO_FIRSTCODEUNIT, &first_unit);
    pcre2_pattern_info(pattern.code, PCRE2_INFO_LASTCODETYPE, &last_type);
    pcre2_pattern_info(pattern.code, PCRE2_INFO_LASTCODEUNIT, &last_unit);
    pcre2_pattern_info(pattern.code, PCRE2_INFO_FIRSTBITMAP, &bitmap);
    bool anchored = (options & PCRE2_ANCHORED) != 0;
    if (anchored && first_type == 1) {
        auto unit = static_cast<char>(first_unit);
        pattern.first[static_cast<unsigned char>(unit)] = true;
        pattern.first[static_cast<unsigned char>(swap_case(unit))] = true;
        pattern.first_known = true;
    } else if (anchored && bitmap) {
        for (int byte = 0; byte < 256; ++byte)
            pattern.first[byte] = (bitmap[byte / 8] >> (byte % 8)) & 1;
        pattern.first_known = true;
    }
    if (!anchored && first_type == 1) {
        pattern.required = static_cast<char>(first_unit);
        pattern.required_known = true;
    } else if (last_type == 1) {
        pattern.required = static_cast<char>(last_unit);
        pattern.required_known = true;
    }
    pattern.required_other_case = swap_case(pattern.required);
}

/// False only when `line` cannot hold a match.
bool may_match(const CompiledPattern& pattern, std::string_view line) {
    if (line.size() < pattern.min_length) return false;
    if (pattern.first_known &&
        (line.empty() || !pattern.first[static_cast<unsigned char>(line.front())])) {
        return false;
    }
    if (!pattern.required_known) return true;
    return holds(line, pattern.required) || (pattern.required_other_case != pattern.required &&
                                             holds(line, pattern.required_other_case));
}

std::unique_ptr<CompiledPattern> compile(const std::string& pattern, std::string& why) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto compiled = std::make_unique<CompiledPattern>();
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                                   &error, &offset, nullptr);
    if (!compiled->code) {
        why = pcre2_words(error) + " at offset " + std::to_string(offset);
        return nullptr;
    }
    // Without a JIT (an unusual machine) the interpreter matches the same.
    compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    compiled->match = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    compiled->context = pcre2_match_context_create(nullptr);
    compiled->stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMost, nullptr);
    if (!compiled->match || !compiled->context || !compiled->stack) {
        why = "out of memory";
        return nullptr;
    }
    pcre2_set_match_limit(compiled->context, kMatchLimit);
    pcre2_jit_stack_assign(compiled->context, nullptr, compiled->stack);
    pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &compiled->groups);
    set_sieve(*compiled);
    return compiled;
}

/// PCRE2's count of pairs, or a negative number: no match (-1) or an error.
int match_at(const CompiledPattern& pattern, std::string_view subject, std::size_t offset) {
    if (pattern.jit) {
        return pcre2_jit_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               subject.size(), offset, 0, pattern.match, pattern.context);
    }
    return pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                       offset, 0, pattern.match, pattern.context);
}

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

/// What a match hides: its first group when that took part, else all of it.
Span hidden_part(const CompiledPattern& pattern, int pairs) {
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(pattern.match);
    if (pattern.groups >= 1 && pairs >= 2 && ovector[2] != PCRE2_UNSET)
        return {ovector[2], ovector[3]};
    return {ovector[0], ovector[1]};
}

/// Masks every match of `pattern` in `line`; true when `masked` holds a
/// changed line. A match that fails with an error (a limit) masks the whole
/// line: a secret must not pass because its pattern gave up.
bool mask_matches(const CompiledPattern& pattern, const MaskKey& key, std::string_view line,
                  std::string& masked) {
    if (!may_match(pattern, line)) return false;
    std::size_t offset = 0;
    std::size_t copied = 0;
    bool changed = false;
    std::string result;
    while (offset <= line.size()) {
        int pairs = match_at(pattern, line, offset);
        if (pairs == PCRE2_ERROR_NOMATCH) break;
        if (pairs < 0) {
            masked = mask_token(key, line);
            return true;
        }
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(pattern.match);
        Span hidden = hidden_part(pattern, pairs == 0 ? 1 : pairs);
        if (hidden.end > hidden.start && hidden.start >= copied && hidden.end <= line.size()) {
            result.append(line.substr(copied, hidden.start - copied));
            result += mask_token(key, line.substr(hidden.start, hidden.end - hidden.start));
            copied = hidden.end;
            changed = true;
        }
        // An empty match moves on by one byte, so the search ends.
        offset = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
    }
    if (!changed) return false;
    result.append(line.substr(copied));
    masked = std::move(result);
    return true;
}

enum class LineFate { Kept, Changed, Dropped };

/// The rules over one line (its end not included); a changed line is left
/// in `filter.work`.
LineFate apply_rules(LineFilter& filter, std::string_view line) {
    LineFate fate = LineFate::Kept;
    std::string masked;
    for (std::size_t i = 0; i < filter.rules.size(); ++i) {
        const CompiledPattern& pattern = *filter.compiled[i];
        std::string_view subject = fate == LineFate::Changed ? std::string_view(filter.work) : line;
        if (filter.rules[i].action == FilterAction::Drop) {
            // A pattern that gives up drops nothing: the line was there.
            if (may_match(pattern, subject) && match_at(pattern, subject, 0) >= 0) {
                return LineFate::Dropped;
            }
            continue;
        }
        if (mask_matches(pattern, filter.key, subject, masked)) {
            filter.work = std::move(masked);
            fate = LineFate::Changed;
        }
    }
    return fate;
}

/// The length of the line end at the end of `line`: 2 for CR LF, 1 for LF.
std::size_t line_end_length(std::string_view line) {
    if (line.empty() || line.back() != '\n') return 0;
    return line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
}

/// One line, its end included (or none at the end of a log).
void filter_line(LineFilter& filter, std::string_view line, std::string& out) {
    std::size_t end_length = line_end_length(line);
    std::string_view text = line.substr(0, line.size() - end_length);
    switch (apply_rules(filter, text)) {
        case LineFate::Kept: out.append(line); break;
        case LineFate::Dropped: break;
        case LineFate::Changed:
            out.append(filter.work);
            out.append(line.substr(text.size()));
            break;
    }
}

/// Whole lines of `text` that no rule changes go to `out` in runs, not one by one.
void filter_lines(LineFilter& filter, std::string_view text, std::string& out) {
    std::size_t run_start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
        std::size_t next = static_cast<const char*>(lf) - text.data() + 1;
        std::string_view line = text.substr(at, next - at);
        std::size_t end_length = line_end_length(line);
        LineFate fate = apply_rules(filter, line.substr(0, line.size() - end_length));
        if (fate != LineFate::Kept) {
            out.append(text.substr(run_start, at - run_start));
            if (fate == LineFate::Changed) {
                out.append(filter.work);
                out.append(line.substr(line.size() - end_length));
            }
            run_start = next;
        }
        at = next;
    }
    out.append(text.substr(run_start));
}
}   // namespace

bool compile_line_filter(std::span<const FilterRule> rules, LineFilter& filter, std::size_t& bad,
                         std::string& why) {
    filter.rules.assign(rules.begin(), rules.end());
    filter.compiled.clear();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        std::unique_ptr<CompiledPattern> compiled = compile(rules[i].pattern, why);
        if (!compiled) {
            bad = i;
            return false;
        }
        filter.compiled.push_back(std::move(compiled));
    }
    return true;
}

bool has_mask_rule(std::span<const FilterRule> rules) {
    for (const FilterRule& rule : rules) {
        if (rule.action == FilterAction::Mask) return true;
    }
    return false;
}

void filter_feed(LineFilter& filter, std::string_view text, std::string& out) {
    if (filter.rules.empty()) {
        out.append(text);
        return;
    }
    if (!filter.pending.empty()) {
        // The held line ends in this text, or grows.
        std::size_t lf = text.find('\n');
        std::size_t take = lf == std::string_view::npos ? text.size() : lf + 1;
        filter.pending.append(text.substr(0, take));
        text.remove_prefix(take);
        if (lf != std::string_view::npos) {
            filter_line(filter, filter.pending, out);
            filter.pending.clear();
        }
    }
    if (filter.pending.empty()) {
        std::size_t last_lf = text.rfind('\n');
        std::size_t whole = last_lf == std::string_view::npos ? 0 : last_lf + 1;
        filter_lines(filter, text.substr(0, whole), out);
        filter.pending.assign(text.substr(whole));
    }
    while (filter.pending.size() >= kMaxFilteredLine) {
        filter_line(filter, std::string_view(filter.pending).substr(0, kMaxFilteredLine), out);
        filter.pending.erase(0, kMaxFilteredLine);
    }
}

void filter_flush(LineFilter& filter, std::string& out) {
    if (filter.pending.empty()) return;
    filter_line(filter, filter.pending, out);
    filter.pending.clear();
}

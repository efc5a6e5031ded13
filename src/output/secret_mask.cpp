// Masking secrets in a byte stream cut into reads anywhere.

#include "output/secret_mask.h"

namespace {
struct Match {
    std::size_t whole = 0;    ///< the longest secret standing whole at the position; 0: none
    bool may_go_on = false;   ///< a secret may begin here and go on past the end of the text
};

/// What stands at the start of `rest`.
Match match_at(const SecretMask& mask, std::string_view rest) {
    Match match;
    for (const Secret& secret : mask.secrets) {
        std::string_view s = secret.view();
        if (rest.size() < s.size()) {
            match.may_go_on = match.may_go_on || s.starts_with(rest);
        } else if (rest.starts_with(s) && s.size() > match.whole) {
            match.whole = s.size();
        }
    }
    return match;
}

/// Masks `text`; with `hold`, the end that may still become a secret goes to
/// `held` instead of `out`. A secret that may still go on wins over a shorter
/// one standing whole, so that the longer one is never cut.
void mask_text(const SecretMask& mask, std::string_view text, std::string& out, bool hold,
               std::string* held) {
    std::size_t passed = 0;   // text before this is decided and in `out`
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!mask.first_bytes[static_cast<unsigned char>(text[i])]) continue;
        Match match = match_at(mask, text.substr(i));
        if (match.may_go_on && hold) {
            out.append(text.substr(passed, i - passed));
            held->assign(text.substr(i));
            return;
        }
        if (match.whole == 0) continue;
        out.append(text.substr(passed, i - passed));
        out.append(kSecretShown);
        i += match.whole - 1;
        passed = i + 1;
    }
    out.append(text.substr(passed));
}
}   // namespace

SecretMask::~SecretMask() { wipe_string(held); }

void secret_mask_add(SecretMask& mask, std::string_view secret) {
    if (secret.empty()) return;
    for (const Secret& known : mask.secrets) {
        if (known.view() == secret) return;
    }
    mask.secrets.emplace_back(secret);
    mask.first_bytes[static_cast<unsigned char>(secret.front())] = true;
    if (secret.size() > mask.longest) {
        mask.longest = secret.size();
        // What is held is shorter than the longest secret: with room for it
        // made once, it never moves, and clearing it clears every copy.
        std::string grown;
        grown.reserve(mask.longest);
        grown.assign(mask.held);
        wipe_string(mask.held);
        mask.held.swap(grown);
    }
}

void secret_mask_feed(SecretMask& mask, std::string_view text, std::string& out) {
    if (mask.secrets.empty()) {
        out.append(text);
        return;
    }
    if (mask.held.empty()) {
        mask_text(mask, text, out, true, &mask.held);
        return;
    }
    std::string joined;
    joined.reserve(mask.held.size() + text.size());
    joined.append(mask.held);
    joined.append(text);
    wipe_string(mask.held);
    mask_text(mask, joined, out, true, &mask.held);
    wipe_string(joined);
}

void secret_mask_release(SecretMask& mask, std::string& out) {
    // The stream ends: a secret that could have gone on did not, and a
    // shorter one inside what is held still counts.
    mask_text(mask, mask.held, out, false, nullptr);
    wipe_string(mask.held);
}

bool secret_mask_holds(const SecretMask& mask) { return !mask.held.empty(); }

std::string secret_mask_apply(const SecretMask& mask, std::string_view text) {
    std::string out;
    mask_text(mask, text, out, false, nullptr);
    return out;
}

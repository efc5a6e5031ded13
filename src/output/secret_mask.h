#pragma once
// Secrets kept out of the log on the byte stream: a secret that a host echoes
// is replaced wherever it stands, also when the echo arrives in pieces over
// several reads. Only the bytes at the end of what has arrived that could
// still become a secret are held back, until the next text decides; nothing
// else waits. No I/O.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/secret.h"

/// What stands in the log where a secret stood; the same for every length.
inline constexpr std::string_view kSecretShown = "********";

struct SecretMask {
    SecretMask() = default;
    ~SecretMask();   ///< clears what is held
    SecretMask(const SecretMask&) = delete;
    SecretMask& operator=(const SecretMask&) = delete;

    std::vector<Secret> secrets;   ///< none empty, none twice
    std::size_t longest = 0;
    /// Bytes that begin some secret, so that most of the text is passed over
    /// at a glance.
    std::array<bool, 256> first_bytes{};
    /// The end of the stream so far, a beginning of a secret: not decided yet.
    std::string held;
};

/// Adds `secret` (copied); an empty one or one already known changes nothing.
void secret_mask_add(SecretMask& mask, std::string_view secret);

/// Appends to `out` what may go on now: what was held and `text`, each
/// secret replaced by kSecretShown, without the end that could still become
/// a secret, which is held for the next call.
void secret_mask_feed(SecretMask& mask, std::string_view text, std::string& out);

/// Appends what is held to `out`, masked, for the end of a stream.
void secret_mask_release(SecretMask& mask, std::string& out);

/// Bytes are held: the stream stands in the middle of a line.
bool secret_mask_holds(const SecretMask& mask);

/// `text` whole, each secret replaced, for a text that is no stream (a
/// report's field).
std::string secret_mask_apply(const SecretMask& mask, std::string_view text);

#pragma once
// The demo host's command line.

#include <string>

#include "device.h"

struct DemoSettings {
    std::string listen_address;
    Credentials credentials;
    DeviceManner manner;
    bool at_once = false;   ///< every connection at once instead of one after another
};

enum class ArgumentsResult { Run, Help, Wrong };

/// Reads `--user NAME --password SECRET [--pager-style more|space]
/// [--press-any-key] [--answer-delay MS] [--at-once] [ADDRESS[:PORT]]`; for Wrong, the reason is in
/// `error`.
ArgumentsResult parse_arguments(int argc, char** argv, DemoSettings& settings, std::string& error);

std::string usage_text();

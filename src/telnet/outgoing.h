#pragma once
// Text the program types at the host, in its telnet form.

#include <string>
#include <string_view>

/// `text` with every byte 255 doubled, so that the host reads it as data
/// and not as the start of a telnet command.
std::string telnet_data(std::string_view text);

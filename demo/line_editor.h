#pragma once
// Reading one typed line, as the device's command line edits it.

#include <string>

#include "connection.h"

/// The longest line the device keeps; further keys are refused with a bell.
inline constexpr std::size_t kMaxLineLength = 512;

struct LineRead {
    Input status;
    std::string text;
};

/// Reads keys up to Enter. With `echo`, typed characters and erasures are
/// shown as the client types them; Enter always moves to a new line.
LineRead read_line(Connection& connection, bool echo);

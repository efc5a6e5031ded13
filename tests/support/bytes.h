#pragma once
// Byte strings for telnet test inputs.

#include <initializer_list>
#include <string>

/// The bytes of `values`, in order: bytes({255, 253, 1}) is IAC DO ECHO.
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

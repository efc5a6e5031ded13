#pragma once
// What the demo device shows: its banner, its reports and its configuration.
// Lines end in "\n"; the pager sends them with CR LF.

#include <ctime>
#include <string>
#include <string_view>

inline constexpr std::string_view kHostname = "demo-router";

/// Shown before the first user-name prompt.
std::string login_banner();
std::string version_report();
/// The configuration of the logged-in user's device, long enough to page.
std::string running_config(std::string_view user);
/// "Building configuration..." and the size line in front of `body`.
std::string configuration_report(std::string_view body);
std::string logging_buffer(std::string_view user);
std::string clock_report(std::time_t now);

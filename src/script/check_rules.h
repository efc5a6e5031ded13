#pragma once
// --check: the device error texts and answer rules in force for every
// command of the run, told after the script's lines. Replies stay hidden.

#include <span>
#include <string>
#include <string_view>

#include "device/answers.h"
#include "device/error_texts.h"

/// Lines of "NAME: ...", one per text and rule, and one above each list.
std::string describe_command_rules(std::string_view script_name,
                                   std::span<const ErrorText> error_texts,
                                   std::span<const AnswerRule> answers);

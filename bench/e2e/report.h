#pragma once
// Printing the figures of the end-to-end benchmark and judging its goals.

#include <cstddef>
#include <string>
#include <vector>

#include "measurement.h"

struct Result {
    std::string kind;
    std::string label;
    std::size_t bytes = 0;
    int pages = 0;
    std::vector<Measurement> runs;
};

void print_machine(bool smoke, bool host_spins, bool option_requests);
/// One line per workload (medians over its runs), and one per run with
/// `every_run`; true when every run went through with every byte in place.
bool print_results(const std::vector<Result>& results, bool every_run);
/// The goals, each with its figure; true when all are met.
bool print_goals(const std::vector<Result>& results);

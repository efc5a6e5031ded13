/*
 * Runs the script and turns an escaping std::bad_alloc into a fixed message, written without
 * allocating, and status 1.
 */
#include <unistd.h>
#include <new>

#include "run/driver.h"

int main(int argc, char** argv) {
    try {
        return run_script(argc, argv);
    } catch (const std::bad_alloc&) {
        static const char kMessage[] = "Memory request failed\n";
        ssize_t ignored = write(1, kMessage, sizeof kMessage - 1);
        (void)ignored;
        return 1;
    }
}

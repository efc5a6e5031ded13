#pragma once
// Runs script lines through the driver's own steps against scripted hosts:
// the lines are a real script file, read and run as the program runs one.

#include <string>
#include <vector>

#include "run/driver.h"
#include "support/fake_host.h"
#include "support/test_files.h"

/// What the host receives for the login of user u with password p.
inline const std::string kLogin = "\xff\xf1u\r\np\r\n";

/// The host side of a login that then closes its sending side, so that the
/// login reply ends at once and later reads see the end.
inline Dialogue quick_login() {
    Dialogue d = login_dialogue();
    d.push_back(half_close());
    return d;
}

struct ScriptRun {
    std::string output;
    int status;
};

/// Runs each line (numbered from 1), then the end of the script; what reached
/// standard output.
inline ScriptRun run_lines(RunState& state, const std::vector<std::string>& lines) {
    TempDir dir;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_file(dir.file("t.scr"), text);
    ScriptReader script;
    if (!open_script(script, dir.file("t.scr"))) return {"no script", -1};
    CapturedStdout out;
    run_script_lines(state, script);
    close_script(script);
    int status = end_script(state);
    return {out.text(), status};
}

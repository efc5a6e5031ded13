#pragma once
// The demo host's accept loops: one session after another, as a console
// port serves, or every connection at once, as a device with many vty
// lines does.

#include "device.h"

/// Serves the connections on `listener` one after another until a stop signal.
void serve_one_after_another(int listener, const Credentials& credentials,
                             const DeviceManner& manner);

/// Serves every connection on `listener` at once, each session on a thread of
/// its own, until a stop signal; then ends the sessions still open and waits
/// for their threads.
void serve_at_once(int listener, const Credentials& credentials, const DeviceManner& manner);

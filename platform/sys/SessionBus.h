#pragma once

// The desktop session's message bus, which the toolkit reaches by itself (the accessibility
// bridge; the tray and notifications).

namespace sys {

// Before the toolkit starts: where the session has no bus (DBUS_SESSION_BUS_ADDRESS unset or
// empty, and no $XDG_RUNTIME_DIR/bus), sets DBUS_SESSION_BUS_ADDRESS to "disabled:", an address
// no bus library connects to. Left alone, the bus library would start a bus of its own for the
// display (dbus-launch --autolaunch): a process start on every launch and a daemon left behind.
// Where the session has a bus, nothing changes and it is used as before.
void KeepSessionBusFromAutolaunch();

}  // namespace sys

// Turbo: the processor runs as fast as the host allows (the budget of a tick
// is ten times what the host can run in it, as the tape deck's boost does),
// with the sound muted while it lasts. Two sources hold it: the menu item,
// which latches, and a key held down; turbo lasts while either holds.
//
// Any thread may switch it; the pacing timer keeps the clock unpaced while
// turbo lasts, since the tape deck sets the normal clock when it stops.
#pragma once

#include <cstdint>

namespace vexo {

struct Session;

enum class TurboSource : uint8_t { menu = 1, key = 2 };

void setTurbo(Session& session, TurboSource source, bool on);
bool turboActive(Session& session);
// The menu item's own state (its check mark).
bool turboLatched(Session& session);
// The pacing timer's part: while turbo lasts, the clock stays unpaced.
void keepTurboClock(Session& session);
// Ends turbo from every source without touching clock or sound (tests, shutdown).
void forgetTurbo(Session& session);

}  // namespace vexo

// Connects the video subsystem to the machine: installs the renderers, the
// frame-map builders, the colour-table operations and the display-control
// port writers into the machine's hook table. Called once at start-up,
// before the processor thread runs.
#pragma once

namespace vexo {

void installVideoHooks();

}  // namespace vexo

#include "cpu/default_processor.h"

namespace vexo {

Z80State cpu;

}  // namespace vexo

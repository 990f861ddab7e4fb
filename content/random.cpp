// Random is header-only; this file keeps the generators' library non-empty
// before any generator is linked in.
#include "random.h"

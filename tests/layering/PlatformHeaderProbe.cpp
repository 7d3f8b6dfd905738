// PlatformHeaderProbe.cpp - a portable source that includes a platform header: it
// must not compile with the include folders of portable code (tests/layering).
#include "SourcePosition.h"

#include LAUNCHER_PROBE_HEADER

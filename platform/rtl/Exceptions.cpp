#include "platform/rtl/Exceptions.h"

// The family is header-only; this unit anchors the library until the conversions join it.

#include "core/platform/dos_time.h"

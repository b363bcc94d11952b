#include "core/platform/dos_error.h"

#include "core/platform/platform.h"

#include "core/platform/programs.h"

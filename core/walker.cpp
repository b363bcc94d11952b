#include "core/walker.h"

#include "core/tree_cache.h"

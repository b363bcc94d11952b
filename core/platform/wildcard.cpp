#include "core/platform/wildcard.h"

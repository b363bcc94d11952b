#include "core/platform/file_copy.h"

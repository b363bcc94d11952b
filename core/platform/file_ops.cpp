#include "core/platform/file_ops.h"

#include "core/platform/drive_map.h"

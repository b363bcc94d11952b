#include "core/platform/drive_discovery.h"

#include "core/platform/drive_table.h"

#include "core/drive_services.h"

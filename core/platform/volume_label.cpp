#include "core/platform/volume_label.h"

#include "core/platform/text_file.h"

#include "core/text_helpers.h"

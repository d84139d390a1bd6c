#include "windows/detail/window_internal.h"

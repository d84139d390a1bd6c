#include "windows/window.h"
#include "windows/detail/window_internal.h"

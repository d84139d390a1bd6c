// Everything of the component runtime and automation.
#pragma once
#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/guid.h"
#include "com/hresult.h"
#include "com/runtime.h"
#include "com/unknown.h"
#include "com/variant.h"

// The program's one application object; the class library's entry runs it.
#include "VeskCfgApp.h"

CVeskCfgApp theApp;

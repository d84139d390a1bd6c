// The one application object of menuseed.exe.
#include "MenuseedApp.h"

CMenuseedApp theApp;

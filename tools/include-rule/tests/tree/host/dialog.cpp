#include <cstdio>
#include <unistd.h>

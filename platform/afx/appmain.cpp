// The entry of every program built on the class library: its global
// application object does the work.
#include "afx/winapp.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }

// A shared library that is no server: it exports no DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int lumatap_not_a_server() { return 1; }

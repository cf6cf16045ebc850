// A module that is not of this client's version: it exports an entry, but not the one the client
// asks for.
extern "C" __attribute__((visibility("default"))) int korvana_http_module_0() { return 0; }

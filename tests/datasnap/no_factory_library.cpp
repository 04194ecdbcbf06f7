// A library that is no server: it lacks ZCreateServerObject.
extern "C" __attribute__((visibility("default"))) int ZSomethingElse() { return 0; }

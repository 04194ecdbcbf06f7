// fontconfig keeps its configuration and font caches for the life of the process and never
// frees them; the leak checker would blame every test that lays out a text.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

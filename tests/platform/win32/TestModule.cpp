// A small library that the module tests load, unload and load again.
extern "C" {

static int g_calls = 0;  // starts at 0 on every fresh load

__attribute__((visibility("default"))) int f(int x) { return x + 1; }

__attribute__((visibility("default"))) int tess_test_module_calls() { return ++g_calls; }
}

/* A plug-in for the tests: it exports the plug-in record with the interface version given at
 * build time, and its factory returns a counter of its own calls so that a test can tell how often
 * the library initialised it. */
#include <stddef.h>
#include <stdint.h>

#include "test_plugin.h"

typedef struct PluginExports {
  uint32_t version;
  uint8_t notRead[44];
  void* (*factory)(void);
} PluginExports;

_Static_assert(offsetof(PluginExports, factory) == 48, "layout read by the library");

static TestPluginState state = {TEST_PLUGIN_VERSION, 0};

static void* makeInstance(void) {
  state.factoryCalls++;
  return &state;
}

__attribute__((visibility("default")))
const PluginExports _p_exports = {TEST_PLUGIN_VERSION, {0}, makeInstance};

/* What the test plug-in's factory returns. */
#ifndef CK_TEST_PLUGIN_H
#define CK_TEST_PLUGIN_H

typedef struct TestPluginState {
  int version;
  int factoryCalls;
} TestPluginState;

#endif

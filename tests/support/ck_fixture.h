// A fresh library state for every test that goes through the C interface.
#pragma once

#include <gtest/gtest.h>

#include "CkLib.h"

class CkLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CkLibRelease();
    CkLibInit();
  }
  void TearDown() override { CkLibRelease(); }
};

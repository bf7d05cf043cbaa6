#pragma once
// A fresh PC and communications layer for each test, and a check that every test gives
// back the heap it took.
#include <gtest/gtest.h>

#include <cstddef>

#include "comm/comm_init.hpp"
#include "comm/comm_layer.hpp"
#include "comm/memory.hpp"
#include "comm/port_table.hpp"
#include "comm/uart_driver.hpp"
#include "module/program_state.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::run::reset();
    resetProgramState();
    installMemoryHandler();
    CommInit();
    heapAtStart_ = comm.heapUsed;
  }

  void TearDown() override {
    comm.heapLimit = static_cast<std::size_t>(-1);
    CommExit();  // closes whatever a test left open, through each port's own driver
    for (ComPortRef p : comm.PortTable) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(comm.heapUsed, heapAtStart_) << "heap blocks left behind";
    pc::run::reset();
  }

  std::size_t heapAtStart_ = 0;
};

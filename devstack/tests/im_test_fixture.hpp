#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support.hpp"

namespace velmora::devstack::testing {

// One running devstack, talked to over the IM protocol by demo users (u1001 by phone,
// u1002, u1003, u1004, u1006 by e-mail).
class im_test_fixture : public ::testing::Test {
 protected:
  // A client signed in as `login` (a phone number or an e-mail address).
  std::unique_ptr<im_client> connected(const std::string& login) {
    auto client = std::make_unique<im_client>(stack_.im_port());
    auto answer = client->connect(im_token_for(stack_.business_port(), login));
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    return client;
  }

  running_devstack stack_;
};

}  // namespace velmora::devstack::testing

#include "shell/pasted_image_gate.hpp"

#include <gtest/gtest.h>

namespace velmora::shell {
namespace {

constexpr std::uint64_t page = 7;

TEST(pasted_image_gate, TakesEachPasteOnceInOrderAndOnlyForItsPage) {
  pasted_image_gate gate(page);
  EXPECT_TRUE(gate.admit(page, 1, 10));
  EXPECT_EQ(gate.admit(page, 1, 10).error(), "the paste was handed over already");
  // A later paste may skip ids (one the page refused), an earlier one never comes back.
  EXPECT_TRUE(gate.admit(page, 3, 10));
  EXPECT_FALSE(gate.admit(page, 2, 10));
  EXPECT_EQ(gate.admit(page + 1, 4, 10).error(), "the image was meant for another page");
  EXPECT_TRUE(gate.admit(page, 4, 10));
}

TEST(pasted_image_gate, RefusesEmptyAndOversizedImagesWithoutUsingTheirId) {
  pasted_image_gate gate(page);
  EXPECT_EQ(gate.admit(page, 1, 0).error(), "the image is empty");
  EXPECT_EQ(gate.admit(page, 1, max_pasted_image_bytes + 1).error(),
            "the image is too large to paste");
  EXPECT_TRUE(gate.admit(page, 1, max_pasted_image_bytes));
}

}  // namespace
}  // namespace velmora::shell

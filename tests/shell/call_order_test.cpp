// Calls leave in the order they arrived, whatever order their bodies finish in.
#include "shell/call_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace tarnvik::shell {
namespace {

TEST(CallOrder, HandsCallsOnInArrivalOrderWhateverOrderTheyAreReadIn) {
    // Orders in which five bodies finish being read.
    const std::vector<std::vector<int>> finish_orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 0, 3, 2, 4}, {2, 4, 0, 3, 1}, {0, 4, 1, 3, 2}};
    for (const auto& finish : finish_orders) {
        CallOrder order;
        std::vector<CallOrder::Place> places;
        for (int i = 0; i < 5; ++i) places.push_back(order.take_place());
        std::vector<int> gone;
        for (int i : finish) {
            const bool earlier_pending = std::any_of(places.begin(), places.begin() + i, [&](CallOrder::Place p) {
                return std::find(gone.begin(), gone.end(), static_cast<int>(p)) == gone.end();
            });
            const std::size_t before = gone.size();
            order.ready(places[i], [&gone, i] { gone.push_back(i); });
            EXPECT_EQ(gone.size() > before, !earlier_pending) << "call " << i;
        }
        EXPECT_EQ(gone, (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(order.waiting(), 0u);
    }
}

TEST(CallOrder, ACallHandedOnFromInsideAnotherKeepsItsTurn) {
    CallOrder order;
    std::vector<std::string> gone;
    const auto first = order.take_place();
    const auto second = order.take_place();
    const auto third = order.take_place();
    order.ready(third, [&] { gone.push_back("third"); });
    // The first call's own work finishes the second's read, as a refusal does.
    order.ready(first, [&] {
        gone.push_back("first");
        order.ready(second, [&] { gone.push_back("second"); });
        gone.push_back("first done");
    });
    EXPECT_EQ(gone, (std::vector<std::string>{"first", "first done", "second", "third"}));
}

}  // namespace
}  // namespace tarnvik::shell

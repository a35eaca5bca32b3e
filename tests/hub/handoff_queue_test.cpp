// The queue between the engine's fetching or reading threads and its writing thread.
#include "hub/handoff_queue.h"

#include <gtest/gtest.h>

#include <string>

TEST(HandoffQueueTest, EndsWhenEveryProducerFinishedOrAtOnceWhenOneFailed)
{
    {
        // Made for two producers, so one finish() must not end it. At most two items are queued at
        // a time, below the capacity of four, so no push has to wait on this single thread.
        HandoffQueue<int> queue(4, 2);
        ASSERT_TRUE(queue.push(1));
        queue.finish();
        ASSERT_TRUE(queue.push(2)) << "the other producer goes on";
        queue.finish();
        EXPECT_EQ(queue.pop(), 1);
        EXPECT_EQ(queue.pop(), 2);
        EXPECT_EQ(queue.pop(), std::nullopt);
        EXPECT_TRUE(queue.error().empty());
    }
    {
        HandoffQueue<int> queue(4, 2);
        ASSERT_TRUE(queue.push(1));
        queue.finish("the device went away");
        EXPECT_FALSE(queue.push(2)) << "a failure stops the other producer";
        queue.finish("a later failure");
        EXPECT_EQ(queue.pop(), 1) << "what was queued before is still taken";
        EXPECT_EQ(queue.pop(), std::nullopt);
        // The first failure is kept; the later one does not replace it.
        EXPECT_EQ(queue.error(), "the device went away");
    }
}

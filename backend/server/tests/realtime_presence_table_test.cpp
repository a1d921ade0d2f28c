/*
 * Tests PresenceTable, which holds one presence entry per channel id, grouped by key. track and
 * untrack return a diff of joins and leaves, each shaped as key → {"metas": [...]}, and state()
 * lists every key's metas. Each tracked entry gets a fresh phx_ref.
 */
#include <gtest/gtest.h>

#include "realtime/presence_table.hpp"

using namespace plova::realtime;

TEST(PresenceTable, DevicesOfOneKeyAndOfManyKeysAddUp) {
  PresenceTable table;
  auto first = table.track(1, "device-a", {{"status", "online"}});
  EXPECT_TRUE(first.leaves.empty());
  EXPECT_EQ(first.joins["device-a"]["metas"][0]["status"], "online");
  table.track(2, "device-b", {{"status", "away"}});
  // Channels 2 and 3 share "device-b", so its metas hold one entry from each.
  table.track(3, "device-b", {{"status", "online"}});  // the same key from a second socket
  auto state = table.state();
  EXPECT_EQ(state["device-a"]["metas"].size(), 1u);
  EXPECT_EQ(state["device-b"]["metas"].size(), 2u);
}

TEST(PresenceTable, TrackingAgainReplacesTheChannelsEntry) {
  PresenceTable table;
  auto first = table.track(1, "k", {{"status", "online"}});
  std::string first_ref = first.joins["k"]["metas"][0]["phx_ref"];
  // Re-tracking channel 1 yields a leave of the old entry plus a join whose phx_ref_prev names it,
  // and the table still holds a single entry.
  auto second = table.track(1, "k", {{"status", "away"}});
  EXPECT_EQ(second.leaves["k"]["metas"][0]["phx_ref"], first_ref);
  EXPECT_EQ(second.joins["k"]["metas"][0]["phx_ref_prev"], first_ref);
  EXPECT_NE(second.joins["k"]["metas"][0]["phx_ref"], first_ref);
  EXPECT_EQ(table.state()["k"]["metas"].size(), 1u);
  EXPECT_EQ(table.state()["k"]["metas"][0]["status"], "away");
}

TEST(PresenceTable, UntrackingLeavesOnlyThatChannel) {
  PresenceTable table;
  table.track(1, "k", {{"n", 1}});
  table.track(2, "k", {{"n", 2}});
  auto gone = table.untrack(1);
  EXPECT_EQ(gone.leaves["k"]["metas"][0]["n"], 1);
  EXPECT_TRUE(gone.joins.empty());
  EXPECT_EQ(table.state()["k"]["metas"].size(), 1u);
  // A second untrack of the same channel gives an empty diff.
  EXPECT_TRUE(table.untrack(1).empty());  // nothing left for that channel
  table.untrack(2);
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(table.state().empty());
}

TEST(PresenceTable, NonObjectPayloadsBecomeEmptyEntries) {
  PresenceTable table;
  // A string payload has no fields to copy, so the entry holds only its phx_ref.
  auto diff = table.track(1, "k", "text");
  EXPECT_TRUE(diff.joins["k"]["metas"][0].contains("phx_ref"));
  EXPECT_EQ(diff.joins["k"]["metas"][0].size(), 1u);
}

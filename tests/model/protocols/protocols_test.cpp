// The protocol tables against what the reader accepts: every PAGING_SYSTEM value a map may
// give lands on a row of each with its rules, and no row is one the reader never makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "model/protocols/protocols.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "tests/model/rommap/rommap_test_support.h"

namespace korv {
namespace {

using test::Loaded;
using test::LoadPlain;

// The names come from the reader's own list, so a paging system added there without a row in both
// tables fails here. Each one is loaded as a two-line map, and the rows are looked up by that map.
TEST(ProtocolTable, EveryPagingSystemTheReaderAcceptsHasARow) {
  // With an empty list the loop would check nothing and still pass.
  ASSERT_FALSE(PagingSystemNames().empty());
  for (const PagingSystemName& accepted : PagingSystemNames()) {
    Loaded l;
    LoadPlain(l, "[SYSTEM]\nPAGING_SYSTEM:" + std::string(accepted.name) + "\n", false);
    // The lookups below go by the loaded map, so a failed load has to end the test here.
    ASSERT_EQ(l.result, MapLoad::Loaded) << accepted.name;
    const ProtocolRules& rules = RulesOf(l.map);
    const ProtocolTraits& traits = TraitsOf(l.map);
    EXPECT_TRUE(rules.Known()) << accepted.name;
    EXPECT_TRUE(traits.Known()) << accepted.name;
    EXPECT_EQ(rules.protocol, l.map.protocol) << accepted.name;
    EXPECT_EQ(traits.protocol, l.map.protocol) << accepted.name;
    EXPECT_NE(rules.encodeAddresses, nullptr) << accepted.name;
    EXPECT_NE(rules.startCheck, nullptr) << accepted.name;
    EXPECT_NE(rules.titleFormat, nullptr) << accepted.name;
    // One kind of address each: the codec, the data files and the checks pick by it.
    EXPECT_EQ(int{traits.groupAddresses} + int{traits.capcodes} + int{traits.batchAddresses}, 1) << accepted.name;
  }
}

TEST(ProtocolTable, EachRowIsAProtocolTheReaderMakesUnderItsOwnName) {
  std::set<uint16_t> seen;
  for (const ProtocolTraits& row : ProtocolTraitsTable()) {
    EXPECT_TRUE(seen.insert(row.protocol).second) << row.name << " has two rows";
    // Comparing addresses shows that the lookup returns this very row, not a second one with equal
    // contents or the fallback for unknown protocols.
    EXPECT_EQ(&TraitsOf(row.protocol), &row) << row.name;
    Loaded l;
    LoadPlain(l, std::string("[SYSTEM]\nPAGING_SYSTEM:") + row.name + "\n", false);
    ASSERT_EQ(l.result, MapLoad::Loaded) << row.name;
    EXPECT_EQ(l.map.protocol, row.protocol) << row.name;
  }
  std::set<uint16_t> ruled;
  for (const ProtocolRules& row : ProtocolTable()) {
    const char* name = TraitsOf(row.protocol).name;
    EXPECT_TRUE(ruled.insert(row.protocol).second) << name << " has two rows";
    EXPECT_EQ(&RulesOf(row.protocol), &row) << name;
    EXPECT_EQ(seen.count(row.protocol), 1u) << name << " has rules but no traits";
  }
  // The loops above go from the rows to the reader; this one goes back from the reader's names to
  // the rows, so that neither side holds a protocol the other lacks.
  for (const PagingSystemName& accepted : PagingSystemNames()) {
    EXPECT_EQ(seen.count(accepted.protocol), 1u) << accepted.name;
    EXPECT_EQ(ruled.count(accepted.protocol), 1u) << accepted.name;
  }
}

TEST(ProtocolTable, AProtocolOfNoRowHasNoRulesAndNoActions) {
  for (const uint16_t protocol : {uint16_t{kProtocolNone}, uint16_t{4}, uint16_t{0xFFFF}}) {
    const ProtocolRules& rules = RulesOf(protocol);
    // Both lookups return a reference even when there is no row: to an entry whose Known() is
    // false and whose function pointers are null. A caller must test for that before calling
    // through the entry.
    const ProtocolTraits& traits = TraitsOf(protocol);
    EXPECT_FALSE(rules.Known()) << protocol;
    EXPECT_FALSE(traits.Known()) << protocol;
    EXPECT_STREQ(traits.name, "NONE") << protocol;
    EXPECT_EQ(rules.titleFormat, nullptr) << protocol;
    EXPECT_FALSE(traits.groupAddresses || traits.capcodes || traits.batchAddresses) << protocol;
    EXPECT_EQ(rules.encodeAddresses, nullptr) << protocol;
    EXPECT_EQ(rules.startCheck, nullptr) << protocol;
    EXPECT_EQ(rules.afterDecode, nullptr) << protocol;
  }
}

}  // namespace
}  // namespace korv

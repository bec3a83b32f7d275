// Test seam of the channel table. Only tests include this header.
#pragma once

namespace quillon {

namespace testing_hooks {
// Called with the row number after each row a new table or a load has built; a test
// throws std::bad_alloc there to run out of memory part-way. Null in the program.
extern void (*rowBuilt)(int row);
}  // namespace testing_hooks

}  // namespace quillon

// alloc_budget.h - a memory budget for one untrusted parse on the calling thread.
// The .x reader sizes arrays from counts in the file before it reads them, so a
// few hostile bytes could make it claim gigabytes; inside a budget an allocation
// beyond it throws std::bad_alloc, which the reader reports as a failed load.
#pragma once
#include <cstddef>

namespace plat::r3d {

class AllocationBudget {
public:
    // perAllocation: largest single block; total: sum of all blocks (frees are
    // not counted back).
    AllocationBudget(size_t perAllocation, size_t total);
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;
};

// Bytes taken inside the open budget of this thread (for measuring the budget).
size_t AllocationBudgetUsed();

}  // namespace plat::r3d

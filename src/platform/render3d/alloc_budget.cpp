// alloc_budget.cpp - the allocation budget of an untrusted parse: the program's
// operator new, which is malloc as the standard one is, plus a check of the
// calling thread's budget while one is open.
#include "platform/render3d/alloc_budget.h"

#include <cstdlib>
#include <new>

namespace {

struct Budget {
    bool open = false;
    size_t perAllocation = 0, total = 0, used = 0;
};
thread_local Budget budget;

}  // namespace

namespace plat::r3d {

AllocationBudget::AllocationBudget(size_t perAllocation, size_t total) {
    budget.perAllocation = perAllocation;
    budget.total = total;
    budget.used = 0;
    budget.open = true;
}

AllocationBudget::~AllocationBudget() { budget.open = false; }

}  // namespace plat::r3d

// The program's allocation functions: malloc and free, as the standard ones are,
// all of them replaced together so that every new meets its own delete (the
// sanitizers check the pairs).
namespace {

void* Allocate(std::size_t n) {
    Budget& b = budget;
    if (b.open) {
        if (n > b.perAllocation || n > b.total - b.used) return nullptr;
        b.used += n;
    }
    return std::malloc(n != 0 ? n : 1);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace plat::r3d {
size_t AllocationBudgetUsed() { return budget.used; }
}  // namespace plat::r3d

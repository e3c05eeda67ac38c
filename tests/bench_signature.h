#pragma once

// The bench's node totals: the signature of the search and the evaluation. Change them only in the
// commit that changes either, and name the new total in that commit's message ("Bench: N").

#include <cstdint>

constexpr int BENCH_QUICK_DEPTH = 4;

#if defined(__i386__)
// The x87 build forms a few evaluation quotients in extended precision, so its trees differ.
constexpr uint64_t BENCH_SIGNATURE = 10874469;
constexpr uint64_t BENCH_QUICK_SIGNATURE = 416846;
#else
constexpr uint64_t BENCH_SIGNATURE = 10906001;
constexpr uint64_t BENCH_QUICK_SIGNATURE = 416818;
#endif

// Nanoseconds and bytes per node for each creator, beside operator new of the
// same record filled in the same way. The benchmarks run as the body of a
// program, so the tree module has started as it would in a client.
//
// Every node lands on memory that nothing has used before, and the kernel's
// first touch of each page can cost more than either allocator. So each pair
// runs twice: on fresh pages, as a real run pays, and on pages that are
// already mapped, which shows the allocators alone.
//
// Bytes per node is the step from one node's address to the next over a run
// of nodes made in a row: what each node takes from its allocator, padding
// and headers included. The median step passes over the one step where the
// arena starts a new chunk (a 16-byte header per 256 KiB).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "textio/Runtime.h"
#include "tree/Belvano.h"

namespace {

using namespace Belvano;

// Out of line like the creators, so both sides pay for a call.
template <class Node>
[[gnu::noinline]] Node* NewWithOperatorNew(Origin origin) {
  Node* node = new Node;
  node->kind = Kind::sequence;
  node->link1 = nullptr;
  node->link2 = nullptr;
  node->origin = origin;
  return node;
}

template <auto create>
double MedianStep() {
  constexpr int runLength = 4096;
  std::vector<std::uintptr_t> addresses(runLength);
  for (auto& a : addresses) a = reinterpret_cast<std::uintptr_t>(create(0));
  std::vector<std::intptr_t> steps(runLength - 1);
  for (int i = 0; i + 1 < runLength; ++i) steps[i] = static_cast<std::intptr_t>(addresses[i + 1] - addresses[i]);
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  return static_cast<double>(steps[steps.size() / 2]);
}

// Nodes are never freed, so the iteration count is fixed to keep the memory
// that the whole program takes in bounds.
constexpr benchmark::IterationCount nodesPerRun = 1 << 20;
constexpr int repetitions = 5;

template <auto create, class Node>
void MakeNodes(benchmark::State& state) {
  Origin origin = 0;
  for (auto _ : state) benchmark::DoNotOptimize(create(origin++));
  state.counters["bytes_per_node"] = MedianStep<create>();
  state.counters["record_size"] = sizeof(Node);
}

// Gives the heap a pool of pages that are already mapped, enough for every
// node of the second round: blocks up to 32 MiB then come from the heap
// rather than from mappings of their own (the arena's chunks among them), and
// freed memory stays in the heap. Once, before the first benchmark that wants it.
void WarmTheHeap(const benchmark::State&) {
  static bool warm = false;
  if (warm) return;
  warm = true;
  constexpr std::size_t block = 16 << 20;
  constexpr std::size_t pool = 3 * repetitions * (nodesPerRun + 4096) * (40 + 48) + 16 * block;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, -1);
  std::vector<void*> blocks;
  for (std::size_t taken = 0; taken < pool; taken += block) {
    void* p = std::malloc(block);
    if (!p) break;
    std::memset(p, 1, block);
    blocks.push_back(p);
  }
  std::for_each(blocks.rbegin(), blocks.rend(), std::free);  // back into the top of the heap
}

// Nothing to prepare: these take the pages as they come.
void TakeFreshPages(const benchmark::State&) {}

// Registered in the order they run: every pair on fresh pages, then on mapped ones.
#define KORVEL_NODE_BENCHMARK(group, setup, name, create, Node) \
  BENCHMARK(MakeNodes<create, Node>)                            \
      ->Name(group "/" name)                                    \
      ->Setup(setup)                                            \
      ->Iterations(nodesPerRun)                                 \
      ->Repetitions(repetitions)                                \
      ->ReportAggregatesOnly(true)

#define KORVEL_NODE_BENCHMARKS(group, setup)                                                                      \
  KORVEL_NODE_BENCHMARK(group, setup, "NewDeclSequence", NewDeclSequence, DeclarationNode);                      \
  KORVEL_NODE_BENCHMARK(group, setup, "new DeclarationNode", NewWithOperatorNew<DeclarationNode>, DeclarationNode); \
  KORVEL_NODE_BENCHMARK(group, setup, "NewStmtSequence", NewStmtSequence, StatementNode);                        \
  KORVEL_NODE_BENCHMARK(group, setup, "new StatementNode", NewWithOperatorNew<StatementNode>, StatementNode);    \
  KORVEL_NODE_BENCHMARK(group, setup, "NewExprSequence", NewExprSequence, ExpressionNode);                       \
  KORVEL_NODE_BENCHMARK(group, setup, "new ExpressionNode", NewWithOperatorNew<ExpressionNode>, ExpressionNode)

KORVEL_NODE_BENCHMARKS("fresh_pages", TakeFreshPages);
KORVEL_NODE_BENCHMARKS("mapped_pages", WarmTheHeap);

const Runtime::Program bench{"tree_bench",
                             [] {
                               benchmark::RunSpecifiedBenchmarks();
                               benchmark::Shutdown();
                             },
                             {"Belvano"}};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  return Runtime::Run(argc, argv);
}

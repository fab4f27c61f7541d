// Loading the function catalogue page by page: the time should grow with the
// number of functions, not with functions times pages, however many pages a
// daemon sends.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "admin/catalogue.h"

namespace vvv {
namespace {

constexpr int kPerPage = 100;

// Page p of a catalogue whose pages all overlap in name range.
Dict catalogue_page(int p) {
  Dict page;
  for (int i = 0; i < kPerPage; ++i) {
    std::string name = "F";
    name += std::to_string(i * 1000 + p);
    page.emplace(std::move(name), Value(Dict{}));
  }
  return page;
}

void BM_LoadCatalogue(benchmark::State& state) {
  std::vector<Dict> pages;
  for (int p = 0; p < state.range(0); ++p) pages.push_back(catalogue_page(p));
  for (auto _ : state) {
    std::vector<Func> catalogue;
    for (const Dict& page : pages) {
      if (!parse_function_page(catalogue, page)) state.SkipWithError("page refused");
    }
    sort_catalogue(catalogue);
    benchmark::DoNotOptimize(catalogue.data());
  }
  state.SetComplexityN(state.range(0) * kPerPage);
}
BENCHMARK(BM_LoadCatalogue)->RangeMultiplier(4)->Range(4, 1024)->Complexity();

}  // namespace
}  // namespace vvv

// Serving the main script: decompressing it from the embedded table against reading the same
// bytes from the built page directory (warm page cache). Prints both and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/assets.hpp"

namespace {

template <class Work>
double median_microseconds(Work&& work, int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string key = argc > 1 ? argv[1] : "/main.js";
  const std::filesystem::path file = std::filesystem::path(VELMORA_PAGE_DIST_PATH) / key.substr(1);
  std::size_t sink = 0;
  const double table = median_microseconds(
      [&] {
        sink += velmora::assets::find_asset(velmora::assets::page_asset_table(), key)->size();
      },
      50);
  const double disk = median_microseconds(
      [&] {
        std::ifstream in(file, std::ios::binary);
        sink += std::string(std::istreambuf_iterator<char>(in), {}).size();
      },
      50);
  std::printf("serve %s (%zu bytes): table %.0f us, file read %.0f us, ratio %.2f\n", key.c_str(),
              sink / 100, table, disk, table / disk);
  return 0;
}

// Writes the largest workbooks the archive export makes: three full archives
// (3 sheets x 8,201 rows x 10 text columns) and one archive of 7,872 records,
// and prints the time of each (best and median of several runs), the size of
// the file and the process's peak resident memory.
//
// The writer streams the "Book" stream straight into a temporary file beside
// the target; only a 256 KB output buffer and one record are held in memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "XLSWrite.h"

namespace {

using Grid = std::vector<std::vector<std::string>>;

Grid MakeGrid(int archive, int rows) {
  Grid g;
  g.push_back({"№", "Дата", "Время", "Расход, м3/ч", "Объем, м3", "Темп. пара, °C", "Нештатная ситуация",
               "Примечание", "Масса, т", "Номер измерения"});
  for (int r = 1; r <= rows; ++r) {
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02d.%02d.2024", 1 + r % 28, 1 + r % 12);
    std::snprintf(time, sizeof time, "%02d:%02d:00", r % 24, r % 60);
    g.push_back({std::to_string(r), date, time, std::to_string(archive * 10 + r % 90) + ".125",
                 std::to_string(100000 + r) + ".50", "151.3", r % 11 ? "0" : "3",
                 r % 97 ? "" : "Выключение питания", "12.00025", std::to_string(r * 3)});
  }
  return g;
}

const std::vector<std::string> kHeader = {
    "Архив стационарного расходомера \"Товра-5\" № 1234", "Период архива 3600 сек", "", "Весь архив"};

// Writes the sheets the way the export does: header lines in format 0, the
// column titles in format 1, the rows in format 0.
void WriteWorkbook(const std::string& path, const std::vector<const Grid*>& sheets) {
  xls::TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  for (std::size_t s = 0; s < sheets.size(); ++s) w.Sheets[s] = "Archive " + std::to_string(s + 1);
  w.FileName = path;
  w.OpenFile();
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    const int h = static_cast<int>(kHeader.size());
    for (int i = 0; i < h; ++i) w.WriteText(0, i, kHeader[static_cast<std::size_t>(i)], 0);
    const Grid& g = *sheets[s];
    for (std::size_t r = 0; r < g.size(); ++r)
      for (std::size_t c = 0; c < g[r].size(); ++c)
        w.WriteText(static_cast<int>(c), h + static_cast<int>(r), g[r][c], r == 0 ? 1 : 0);
    if (s + 1 < 3) w.NextSheet();
  }
  w.CloseFile();
}

void Measure(const char* name, const std::string& path, const std::vector<const Grid*>& sheets) {
  constexpr int kRuns = 15;
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    WriteWorkbook(path, sheets);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::size_t cells = 0;
  for (const Grid* g : sheets)
    for (const auto& row : *g) cells += row.size();
  std::printf("%-28s %7zu cells  %8.2f MB  best %7.2f ms  median %7.2f ms\n", name, cells,
              static_cast<double>(std::filesystem::file_size(path)) / 1e6, ms.front(), ms[ms.size() / 2]);
}

}  // namespace

int main() {
  const std::string dir = std::filesystem::temp_directory_path() / ("bench_xls." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const Grid a1 = MakeGrid(1, 8200), a2 = MakeGrid(2, 8200), a3 = MakeGrid(3, 8200);
  const Grid big = MakeGrid(1, 7872);
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  Measure("three full archives", dir + "/three.xls", {&a1, &a2, &a3});
  Measure("one archive, 7872 records", dir + "/one.xls", {&big});
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  std::printf("peak RSS %.1f MB (%.1f MB of it the test data before writing)\n", static_cast<double>(after.ru_maxrss) / 1024.0,
              static_cast<double>(before.ru_maxrss) / 1024.0);
  std::filesystem::remove_all(dir);
  return 0;
}

// Helpers of the workbook writer's tests: a scratch folder, running the
// reader scripts and reading their tab-separated lines, and the workbooks the
// archive export writes, with the cells each sheet must then hold.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "XLSWrite.h"
#include "support/reader_lines.h"

namespace xls_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "xls_test.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The Python that has Debian's olefile and xlrd.
inline std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

inline std::string ScriptPath(const std::string& name) { return std::string(TOVRA_XLS_SCRIPTS) + "/" + name; }

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int status = -1;
  std::string out;
};

inline RunResult RunCommand(const std::string& command) {
  RunResult r;
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

using Fields = std::vector<std::string>;

// A reader script's output: its lines, split into unescaped fields.
inline std::vector<Fields> ParseLines(const std::string& text) { return testsupport::reader_lines(text); }

// What olefile and xlrd saw in a workbook.
struct ReadBack {
  std::string streams;
  long book_size = 0;
  std::string codepage;
  std::vector<std::string> sheet_names;
  // (sheet, row, col) -> (text, xf index)
  std::map<std::tuple<int, int, int>, std::pair<std::string, int>> cells;
  std::map<int, Fields> fonts;  // index -> name, height, bold, weight, italic, charset, colour
  std::map<int, std::pair<int, int>> xfs;  // index -> font, format key
  std::map<int, std::string> formats;
  std::vector<std::pair<long, Fields>> records;  // offset -> type, body hex
};

inline ReadBack ReadWorkbook(const std::string& path, bool records = false) {
  const RunResult r = RunCommand(Python() + " " + Quote(ScriptPath("read_xls.py")) + " " + Quote(path) + (records ? " --records" : ""));
  EXPECT_EQ(r.status, 0) << "the readers refused " << path;
  ReadBack b;
  for (const Fields& f : ParseLines(r.out)) {
    const std::string& k = f[0];
    if (k == "ole" && f.size() == 3) {
      b.streams = f[1];
      b.book_size = std::stol(f[2]);
    } else if (k == "rec" && f.size() == 4) {
      b.records.push_back({std::stol(f[1]), {f[2], f[3]}});
    } else if (k == "codepage" && f.size() == 2) {
      b.codepage = f[1];
    } else if (k == "sheet" && f.size() == 5) {
      b.sheet_names.push_back(f[2]);
    } else if (k == "cell" && f.size() == 7) {
      b.cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] = {f[6], std::stoi(f[5])};
    } else if (k == "font" && f.size() == 9) {
      b.fonts[std::stoi(f[1])] = Fields(f.begin() + 2, f.end());
    } else if (k == "xf" && f.size() == 4) {
      b.xfs[std::stoi(f[1])] = {std::stoi(f[2]), std::stoi(f[3])};
    } else if (k == "format" && f.size() == 3) {
      b.formats[std::stoi(f[1])] = f[2];
    }
  }
  return b;
}

// One archive as the export shows it: the header lines of the text view and
// the table grid (row 0 the column titles).
struct ArchiveView {
  std::vector<std::string> header_lines;
  std::vector<std::vector<std::string>> grid;
};

inline ArchiveView MakeArchive(int n, int rows) {
  ArchiveView a;
  a.header_lines = {"Архив стационарного расходомера \"Товра-5\" № 1234",
                    "Архив " + std::to_string(n) + ": период 3600 сек",
                    "",
                    "Archive of stationary flow meter \"Tovra-5\" № 1234"};
  a.grid.push_back({"№", "Дата", "Время", "Расход, м3/ч", "Объем, м3", "Темп. пара, °C", "Нештатная ситуация",
                    "Примечание", "Ёлка ёж", "Steam t/h"});
  for (int r = 1; r <= rows; ++r) {
    a.grid.push_back({std::to_string(r), "12.03.2024", std::to_string(r % 24) + ":00:00",
                      std::to_string(n * 100 + r % 97) + ".125", std::to_string(1000 + r) + ".5", "151.3",
                      r % 5 == 0 ? "" : "0", r % 7 == 0 ? "Выключение питания" : "", "", "0.0012" + std::to_string(n)});
  }
  return a;
}

using Cells = std::map<std::tuple<int, int, int>, std::string>;

// Writes a workbook the way the archive export does for the archives given
// (an absent one holds no data) and returns the cells every sheet must hold.
// The writer's sheet names are replaced as the export replaces them; the
// others keep what they had.
inline Cells WriteArchiveWorkbook(xls::TXLSWrite& w, const std::string& path,
                                  const std::vector<std::optional<ArchiveView>>& archives) {
  int s = 0;
  for (std::size_t n = 0; n < archives.size(); ++n)
    if (archives[n]) w.Sheets[static_cast<std::size_t>(s++)] = "Archive " + std::to_string(n + 1);
  w.FileName = path;
  w.OpenFile();
  Cells expect;
  int sheet = 0;
  for (std::size_t n = 0; n < archives.size(); ++n) {
    if (!archives[n]) continue;
    const ArchiveView& a = *archives[n];
    const int h = static_cast<int>(a.header_lines.size());
    for (int i = 0; i < h; ++i) {
      w.WriteText(0, i, a.header_lines[static_cast<std::size_t>(i)], 0);
      if (!a.header_lines[static_cast<std::size_t>(i)].empty()) expect[{sheet, i, 0}] = a.header_lines[static_cast<std::size_t>(i)];
    }
    for (std::size_t r = 0; r < a.grid.size(); ++r) {
      for (std::size_t c = 0; c < a.grid[r].size(); ++c) {
        const std::string& t = a.grid[r][c];
        w.WriteText(static_cast<int>(c), h + static_cast<int>(r), t, r == 0 ? 1 : 0);
        if (!t.empty()) expect[{sheet, h + static_cast<int>(r), static_cast<int>(c)}] = t;
      }
    }
    if (n + 1 != archives.size()) w.NextSheet();
    ++sheet;
  }
  w.CloseFile();
  return expect;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace xls_test

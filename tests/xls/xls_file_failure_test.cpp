// Workbooks that cannot be written: the writer says why, does not crash,
// leaves no temporary file behind and leaves an older file of the same name
// as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "fileio/fault.h"
#include "support/child.h"
#include "xls_support.h"

using namespace xls_test;
using xls::TXLSWrite;

namespace {

constexpr const char* kOldContent = "an older workbook";

void WriteOld(const std::string& path) {
  std::ofstream(path, std::ios::binary) << kOldContent;
}

// Writes three sheets of 8,201 rows; returns the error text, empty when the
// workbook was written.
std::string WriteBigWorkbook(const std::string& path) {
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  try {
    WriteArchiveWorkbook(w, path, {MakeArchive(1, 8201), MakeArchive(2, 8201), MakeArchive(3, 8201)});
  } catch (const xls::EXLSFileError& e) {
    if (w.FileIsOpen()) return "file still open after: " + std::string(e.what());
    return e.what();
  }
  return "";
}

std::size_t FilesIn(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename() != "csv";
  return n;
}

class FileFailureTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FileFailureTest, FileSizeLimitReachedMidway) {
  const std::string target = dir / "limit.xls";
  WriteOld(target);
  const auto [code, text] = testsupport::in_child_with_text([&](std::string& out) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{200000, 200000};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    out = WriteBigWorkbook(target);
    return 0;
  });
  ASSERT_EQ(code, 0) << text;
  EXPECT_EQ(text, "Cannot write file \"" + target + "\": File too large");
  EXPECT_EQ(ReadFileBytes(target), kOldContent);
  EXPECT_EQ(FilesIn(dir.path()), 1u) << "temporary file left behind";
}

TEST_F(FileFailureTest, FullFileSystem) {
  // A full file system, made to happen at the writes of the file's
  // replacement so that it runs for any user.
  const std::string target = dir / "full.xls";
  WriteOld(target);
  const t5::file_fault::scoped full(t5::file_fault::point::write, ENOSPC);
  EXPECT_EQ(WriteBigWorkbook(target), "Cannot write file \"" + target + "\": No space left on device");
  EXPECT_EQ(ReadFileBytes(target), kOldContent);
  EXPECT_EQ(FilesIn(dir.path()), 1u) << "temporary file left behind";
}

TEST_F(FileFailureTest, NoPermissionToTheFolder) {
  // The ordinary user may pass through the scratch folder but not write in
  // the locked one.
  ::chmod(dir.path().c_str(), 0755);
  const std::string locked = dir / "locked";
  fs::create_directory(locked);
  const std::string target = locked + "/p.xls";
  WriteOld(target);
  ::chmod(locked.c_str(), 0555);
  const auto [code, text] = testsupport::in_child_with_text([&](std::string& out) {
    // Root passes permission checks: become an ordinary user first.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
    out = WriteBigWorkbook(target);
    return 0;
  });
  ::chmod(locked.c_str(), 0755);
  if (code == 77) GTEST_SKIP() << "cannot drop privileges";
  ASSERT_EQ(code, 0) << text;
  EXPECT_EQ(text, "Cannot create file \"" + target + "\": Permission denied");
  EXPECT_EQ(ReadFileBytes(target), kOldContent);
}

TEST_F(FileFailureTest, TargetsThatAreNoFileOrHaveNoFolder) {
  struct Case {
    std::string target;
    std::string message;
  };
  const std::string sub = dir / "folder.xls";
  fs::create_directory(sub);
  const Case cases[] = {
      {"/dev/full", "Cannot write file \"/dev/full\": it is not a regular file"},
      {sub, "Cannot write file \"" + sub + "\": it is not a regular file"},
      {dir / "missing/x.xls", "Cannot create file \"" + (dir / "missing/x.xls") + "\": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TXLSWrite w;
    w.FileName = c.target;
    try {
      w.OpenFile();
      FAIL() << "opened";
    } catch (const xls::EXLSFileError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_FALSE(w.FileIsOpen());
  }
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST_F(FileFailureTest, OlderFileReplacedOnlyWhenComplete) {
  const std::string target = dir / "r.xls";
  WriteOld(target);
  ::chmod(target.c_str(), 0640);
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  w.FileName = target;
  w.OpenFile();
  w.WriteText(0, 0, "new", 0);
  EXPECT_EQ(ReadFileBytes(target), kOldContent) << "replaced before it was complete";
  w.CloseFile();
  EXPECT_EQ(ReadFileBytes(target).substr(0, 4), "\xD0\xCF\x11\xE0");
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the older file's permissions are kept";
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  // Through a link, the file it names is replaced and the link stays.
  const std::string link = dir / "link.xls";
  fs::create_symlink(target, link);
  w.FileName = link;
  w.OpenFile();
  w.CloseFile();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadWorkbook(link).sheet_names, (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
}

// Freeing the writer completes an open workbook.
TEST_F(FileFailureTest, DestroyingTheWriterClosesTheFile) {
  const std::string target = dir / "d.xls";
  {
    TXLSWrite w;
    xls::SetupMainWindowWriter(w);
    w.FileName = target;
    w.OpenFile();
    w.WriteText(1, 2, "кон", 0);
  }
  const ReadBack b = ReadWorkbook(target);
  ASSERT_EQ(b.cells.count({0, 2, 1}), 1u);
  EXPECT_EQ(b.cells.at({0, 2, 1}).first, "кон");
}

}  // namespace

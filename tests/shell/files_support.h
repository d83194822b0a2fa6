// What the File menu tests share: a dialog service that also answers the
// save dialogs, archive files dumped by the simulator, and readers of what
// the program wrote (the workbook through the reader script of the
// workbook tests, PDF through poppler's tools, Windows-1251 through Python).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <utility>

#include <QRegularExpression>

#include "shell_fixture.h"
#include "support/child.h"
#include "support/reader_lines.h"

namespace shelltest {

class files_dialogs : public scripted_dialogs {
public:
    struct save_request {
        QString title, folder, proposed, filter;
    };
    std::vector<save_request> save_requests;
    // Next answers of the save dialogs: the name and the 1-based filter
    // entry chosen; none left: cancelled.
    std::deque<std::pair<QString, int>> save_answers;

    QString save_file(QWidget *, const QString &title, const QString &folder, const QString &proposed,
                      const QString &filter, int *chosen) override
    {
        save_requests.push_back({title, folder, proposed, filter});
        if (save_answers.empty())
            return {};
        const auto a = save_answers.front();
        save_answers.pop_front();
        if (chosen)
            *chosen = a.second;
        return a.first;
    }
    // Texts of the messages shown, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const shown_message &m : messages)
            out << m.text;
        return out;
    }
};

// A workbook as the reader script saw it.
struct workbook_read {
    std::vector<std::string> sheets;
    std::map<std::tuple<int, int, int>, std::string> cells;  // sheet, row, column
    std::string error;
};

// The system's Python, which has the readers' packages.
inline std::string python()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline std::string script_dir()
{
    // From the build (a compiler cache may make __FILE__ relative).
    return TOVRA_XLS_SCRIPTS;
}

inline workbook_read read_workbook(const std::string &path)
{
    workbook_read r;
    std::string out, err;
    if (testsupport::run_command({python(), script_dir() + "/read_xls.py", path}, &out, &err) != 0) {
        r.error = err.empty() ? "reader failed" : err;
        return r;
    }
    for (const std::vector<std::string> &f : testsupport::reader_lines(out)) {
        if (f[0] == "sheet" && f.size() >= 3)
            r.sheets.push_back(f[2]);
        else if (f[0] == "cell" && f.size() >= 7)
            r.cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] = f[6];
    }
    return r;
}

// Targets that cannot be written, made in dir, each with the end of the
// message that says why: a folder, a link to /dev/full (the name rule would
// add an extension to /dev/full itself) and a name in a missing folder.
struct unwritable_target {
    std::string target;
    const char *reason;
    std::string russian_reason;
};
inline std::vector<unwritable_target> unwritable_targets(const testsupport::temp_dir &dir, const std::string &ext)
{
    const std::string folder = dir.file("folder." + ext), full_link = dir.file("full." + ext);
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink("/dev/full", full_link);
    return {{folder, "it is not a regular file", "это не обычный файл"},
            {full_link, "it is not a regular file", "это не обычный файл"},
            {dir.file("missing/file." + ext), "No such file or directory", "Нет такого файла или папки"}};
}

inline bool have_tool(const char *name)
{
    return testsupport::run_command({"sh", "-c", std::string("command -v ") + name}) == 0;
}

// The text of a PDF file as pdftotext lays it out.
inline std::string pdf_text(const std::string &path)
{
    std::string out;
    testsupport::run_command({"pdftotext", "-layout", path, "-"}, &out);
    return out;
}

inline int pdf_pages(const std::string &path)
{
    std::string out;
    testsupport::run_command({"pdfinfo", path}, &out);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Runs of blanks as one blank, ends trimmed: PDF text extraction does not
// keep every blank of a fixed-width line.
inline QString squeezed(const QString &s) { return s.simplified(); }

// A file decoded from Windows-1251 by Python.
inline std::string decoded_cp1251(const std::string &path)
{
    std::string out;
    testsupport::run_command({python(), "-c",
                              "import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb').read()"
                              ".decode('cp1251').encode('utf-8'))",
                              path},
                             &out);
    return out;
}

using testsupport::in_child;

class FilesTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        dialog_service::install(&files_);
    }

    // An archive file of the simulator's memory for a seed.
    std::string archive_file(int seed)
    {
        const std::string file = dir_.file("seed" + std::to_string(seed) + ".st5");
        if (!std::filesystem::exists(file)) {
            testsupport::sim_process dumping({"--seed", std::to_string(seed), "--dump", file});
            EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; }));
        }
        return file;
    }

    QString recent_ini() const { return QString::fromStdString(config_ + "/vamilors.ini"); }

    files_dialogs files_;
};

inline QString qs(const std::string &s) { return QString::fromStdString(s); }

}  // namespace shelltest

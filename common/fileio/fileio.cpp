#include "fileio/fileio.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "fileio/fault.h"

namespace t5 {
namespace {

// Faults set by tests, one errno value per call of a replacement (0: none).
std::atomic<int> faults[6];

int injected(file_fault::point p) { return faults[static_cast<int>(p)].load(std::memory_order_relaxed); }

std::string folder_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the symbolic links of path to the file they name. A link to a file
// that does not exist yet names the file to be made. Returns 0 or an errno
// value.
int follow_links(std::string &path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode))
            return 0;
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) == sizeof to)
            return ENAMETOOLONG;
        path = to[0] == '/' ? std::string(to, static_cast<std::size_t>(n))
                            : folder_of(path) + "/" + std::string(to, static_cast<std::size_t>(n));
    }
    return ELOOP;
}

// Makes a new file beside target (in its folder, so that a rename can put it
// in place) with permissions mode less the umask.
int create_temp_beside(const std::string &target, mode_t mode, std::string &temp, unique_fd &fd)
{
    static std::atomic<unsigned> counter {0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        const int f = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (f >= 0) {
            fd = unique_fd(f);
            return 0;
        }
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    const int err = errno;
    temp.clear();
    return err;
}

}  // namespace

namespace file_fault {

void set(point p, int error) { faults[static_cast<int>(p)].store(error, std::memory_order_relaxed); }
void clear(point p) { set(p, 0); }

}  // namespace file_fault

int unique_fd::reset()
{
    int rc = 0;
    // On Linux the descriptor is gone even when close is interrupted.
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR)
        rc = errno;
    fd_ = -1;
    return rc;
}

int write_all(int fd, const void *data, std::size_t n, std::int64_t offset)
{
    const auto *p = static_cast<const unsigned char *>(data);
    while (n > 0) {
        const ssize_t put = offset == at_position ? ::write(fd, p, n) : ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (put == 0)
            return ENOSPC;
        p += put;
        n -= static_cast<std::size_t>(put);
        if (offset != at_position)
            offset += put;
    }
    return 0;
}

namespace {

struct reason_words {
    int error;
    const char *russian;
    const char *english;
};

constexpr reason_words reasons[] = {
    {EPERM, "Операция не разрешена", "Operation not permitted"},
    {ENOENT, "Нет такого файла или папки", "No such file or directory"},
    {EINTR, "Прервано сигналом", "Interrupted system call"},
    {EIO, "Ошибка ввода-вывода", "Input/output error"},
    {ENXIO, "Нет такого устройства или адреса", "No such device or address"},
    {EBADF, "Неверный дескриптор файла", "Bad file descriptor"},
    {EAGAIN, "Ресурс временно недоступен", "Resource temporarily unavailable"},
    {ENOMEM, "Недостаточно памяти", "Cannot allocate memory"},
    {EACCES, "Нет доступа", "Permission denied"},
    {EBUSY, "Устройство или ресурс занято", "Device or resource busy"},
    {EEXIST, "Файл уже существует", "File exists"},
    {EXDEV, "Ссылка между разными файловыми системами", "Invalid cross-device link"},
    {ENODEV, "Нет такого устройства", "No such device"},
    {ENOTDIR, "Часть пути не является папкой", "Not a directory"},
    {EISDIR, "Это папка, а не файл", "Is a directory"},
    {EINVAL, "Недопустимый аргумент", "Invalid argument"},
    {ENFILE, "Слишком много открытых файлов в системе", "Too many open files in system"},
    {EMFILE, "Слишком много открытых файлов", "Too many open files"},
    {ENOTTY, "Это не терминал", "Inappropriate ioctl for device"},
    {ETXTBSY, "Файл занят", "Text file busy"},
    {EFBIG, "Файл слишком велик", "File too large"},
    {ENOSPC, "Нет места на диске", "No space left on device"},
    {EROFS, "Диск защищён от записи", "Read-only file system"},
    {EMLINK, "Слишком много ссылок", "Too many links"},
    {EPIPE, "Канал закрыт", "Broken pipe"},
    {ENAMETOOLONG, "Слишком длинное имя файла", "File name too long"},
    {ENOTEMPTY, "Папка не пуста", "Directory not empty"},
    {ELOOP, "Слишком много символических ссылок", "Too many levels of symbolic links"},
    {ETIMEDOUT, "Время ожидания истекло", "Connection timed out"},
    {EDQUOT, "Превышена квота диска", "Disk quota exceeded"},
    {ENOSYS, "Функция не поддерживается", "Function not implemented"},
    {EOVERFLOW, "Значение слишком велико", "Value too large for defined data type"},
};

}  // namespace

std::string os_reason(int error, std::uint8_t language)
{
    const bool english = language != reason_russian;
    for (const reason_words &r : reasons)
        if (r.error == error)
            return english ? r.english : r.russian;
    char buf[256];
    const char *system = ::strerror_r(error, buf, sizeof buf);
    return (english ? "System error " : "Системная ошибка ") + std::to_string(error) + ": " + system;
}

std::string file_reason(int error, std::uint8_t language)
{
    if (error == not_regular_file)
        return language == reason_russian ? "это не обычный файл" : "it is not a regular file";
    return os_reason(error, language);
}

std::string file_failure_message(const file_failure &f, const std::string &path, std::uint8_t language)
{
    const bool russian = language == reason_russian;
    const char *what = f.step == file_step::create    ? (russian ? "Не удается создать файл" : "Cannot create file")
                       : f.step == file_step::replace ? (russian ? "Не удается заменить файл" : "Cannot replace file")
                                                      : (russian ? "Не удается записать файл" : "Cannot write file");
    return std::string(what) + " \"" + path + "\": " + file_reason(f.error, language);
}

file_replacement::file_replacement(const std::string &path, const replace_options &options) : target_(path)
{
    if (const int err = follow_links(target_)) {
        fail(file_step::create, err);
        return;
    }
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    const bool regular = exists && S_ISREG(st.st_mode);
    if (exists && !regular && !(options.in_place_fallback && !S_ISDIR(st.st_mode))) {
        fail(file_step::write, not_regular_file);
        return;
    }
    // The folder may allow a rename over a file the user has made read-only;
    // such a file is not replaced behind his back.
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        fail(file_step::create, errno);
        return;
    }
    int err = 0;
    if (regular || !exists) {
        err = injected(file_fault::point::create);
        if (err == 0)
            err = create_temp_beside(target_, options.mode, temp_, fd_);
    }
    if (exists && options.in_place_fallback && (err != 0 || !regular)) {
        // A device keeps its node, a closed folder its file: written in place,
        // cut to the new length at commit.
        in_place_ = true;
        const int f = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        err = f < 0 ? errno : 0;
        if (f >= 0) {
            fd_ = unique_fd(f);
            ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);  // O_NONBLOCK only not to wait for a reader
        }
    }
    if (err != 0) {
        fail(file_step::create, err);
        return;
    }
    if (in_place_)
        return;
    if (options.force_mode || exists) {
        if (::fchmod(fd_.get(), options.force_mode ? options.mode : st.st_mode & 07777) != 0 && options.force_mode)
            fail(file_step::create, errno);
    }
}

file_replacement::~file_replacement() { discard(); }

file_failure file_replacement::fail(file_step step, int error)
{
    if (!failure_)
        failure_ = {step, error};
    discard();
    return failure_;
}

void file_replacement::discard() noexcept
{
    fd_.reset();
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

file_failure file_replacement::write(const void *data, std::size_t n, std::int64_t offset)
{
    if (failure_)
        return failure_;
    if (!fd_)
        return fail(file_step::write, EBADF);  // committed already
    int err = injected(file_fault::point::write);
    if (err == 0)
        err = write_all(fd_.get(), data, n, offset);
    if (err != 0)
        return fail(file_step::write, err);
    const std::uint64_t from = offset == at_position ? written_ : static_cast<std::uint64_t>(offset);
    if (offset == at_position)
        written_ += n;
    end_ = std::max(end_, from + n);
    return {};
}

file_failure file_replacement::commit()
{
    if (failure_)
        return failure_;
    if (!fd_)
        return fail(file_step::write, EBADF);
    struct stat st {};
    const bool regular = ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (in_place_ && regular && ::ftruncate(fd_.get(), static_cast<off_t>(end_)) != 0)
        return fail(file_step::write, errno);

    // 1. The content reaches the disk before any name points to it. A late
    //    write error (delayed allocation, a network file system) shows here or
    //    at close, while the target is still the old file.
    int err = injected(file_fault::point::sync);
    if (err == 0 && ::fsync(fd_.get()) != 0 && (regular || errno != EINVAL))
        err = errno;  // a device or pipe need not sync
    if (err != 0)
        return fail(file_step::write, err);
    err = injected(file_fault::point::close);
    if (err == 0)
        err = fd_.reset();
    if (err != 0)
        return fail(file_step::write, err);
    if (in_place_)
        return {};

    // 2. The one step at which the target changes: before the rename every
    //    reader sees the old content, after it the new.
    err = injected(file_fault::point::rename);
    if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0)
        err = errno;
    if (err != 0)
        return fail(file_step::replace, err);
    temp_.clear();

    // 3. The new name is an entry of the folder: until the folder too is on
    //    the disk, a crash may bring the old file back. The new content is in
    //    place even when this fails, but it is reported, as it is not safe.
    err = injected(file_fault::point::sync_folder);
    if (err == 0) {
        const unique_fd folder(::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A folder that cannot be opened for reading (write and search
        // permission only) cannot be synced by us; some file systems do not
        // sync folders at all (EINVAL).
        if (folder && ::fsync(folder.get()) != 0 && errno != EINVAL)
            err = errno;
    }
    if (err != 0)
        return fail(file_step::replace, err);
    return {};
}

file_failure replace_file(const std::string &path, std::string_view bytes, const replace_options &options)
{
    file_replacement r(path, options);
    r.write(bytes);
    return r.commit();
}

}  // namespace t5

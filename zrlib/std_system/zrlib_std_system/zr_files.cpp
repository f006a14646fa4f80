/*
 * Wraps std::filesystem, Boost.Filesystem and POSIX calls behind functions that take wide names,
 * turn them into operating-system paths through File_ToPath, and report failure by a false return,
 * often with a filled TError. The flushing functions share one path: SyncError opens the target
 * read-only and SyncAndClose runs fsync and then close, so File_Sync, File_SyncTree and
 * File_CreateSynced report the first errno the same way through SetSyncError. File_JoinSafe checks
 * a name from outside before it is joined to a folder. TFileWriter and TFileLock each own one
 * descriptor, -1 when none, closed by their destructors; a TFileWriter must be opened before Write
 * succeeds.
 */
#include "zr_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>
#include <system_error>

#include "zr_limits.h"
#include "zr_strings.h"

namespace fs = std::filesystem;

namespace Korvel::System {

namespace {

boost::filesystem::path ToBoostPath(const UnicodeString& pFileName)
{
    // Boost gets the native string of the std::filesystem path, so both libraries see the same
    // bytes (UTF-8 on POSIX).
    return boost::filesystem::path(File_ToPath(pFileName).native());
}

bool LastWriteTime(const UnicodeString& pFileName, std::time_t& pResult)
{
    boost::system::error_code ec;
    // On failure pResult keeps whatever the caller put in it.
    const std::time_t t = boost::filesystem::last_write_time(ToBoostPath(pFileName), ec);
    if (ec)
        return false;
    pResult = t;
    return true;
}

UnicodeString Decimal(int pValue) { return Str_ConvertToString(static_cast<int64_t>(pValue)); }

// fsync of what pFd has open, then its close: the errno of the first that failed, or 0.
int SyncAndClose(int pFd)
{
    // errno is read before close runs, so a close cannot overwrite the fsync error.
    const int error = ::fsync(pFd) == 0 ? 0 : errno;
    ::close(pFd);
    return error;
}

// The errno of a failed flush of pPath, or 0.
int SyncError(const fs::path& pPath)
{
    // A folder opens read-only as well, so the same call flushes a folder's entries; O_CLOEXEC
    // keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(pPath.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? errno : SyncAndClose(fd);
}

void SetWriteFailed(TError& pErr, int pSystemError, const UnicodeString& pPath)
{
    pErr.Set_FileError(C_ERC_CommonWrite, pSystemError, L"Ошибка записи файла", Str_ShownName(pPath));
}

// Always false, so callers can write "error == 0 || SetSyncError(...)" and return that one
// expression; the path goes back from UTF-8 bytes to a wide name for the message.
bool SetSyncError(TError& pErr, const fs::path& pPath, int pError)
{
    SetWriteFailed(pErr, pError, StrConvert_Utf8ToWStr(pPath.string()));
    return false;
}

// A bare name such as "a.txt" has no parent, so its folder is "." and the current directory is the
// one flushed.
fs::path FolderOf(const fs::path& pPath) { return pPath.has_parent_path() ? pPath.parent_path() : fs::path("."); }

} // namespace

fs::path File_ToPath(const UnicodeString& pFileName)
{
#ifdef _WIN32
    return fs::path(pFileName);
#else
    return fs::path(StrConvert_WStrToUtf8(pFileName));
#endif
}

bool File_IsExists(const UnicodeString& pFileName)
{
    std::error_code ec;
    // The error_code overload returns false on any error, so a path that cannot be checked reads
    // as missing.
    return fs::exists(File_ToPath(pFileName), ec);
}

bool File_GetSize(const UnicodeString& pFileName, uint64_t& pResult)
{
    std::error_code ec;
    // A folder has no file size, so a folder gives false.
    const auto size = fs::file_size(File_ToPath(pFileName), ec);
    if (ec)
        return false;
    pResult = size;
    return true;
}

bool File_GetDateTimeChange(const UnicodeString& pFileName, TDateTime& pResult)
{
    std::time_t t = 0;
    if (!LastWriteTime(pFileName, t))
        return false;
    pResult = t;
    return true;
}

bool File_GetDateTimeChange(const UnicodeString& pFileName, long& pResult)
{
    std::time_t t = 0;
    if (!LastWriteTime(pFileName, t))
        return false;
    pResult = static_cast<long>(t);
    return true;
}

bool File_GetDateTimeCreate(const UnicodeString&, TDateTime&) { return false; }

bool File_CreateDirectories(TError& pErr, const UnicodeString& pPath)
{
    std::error_code ec;
    const fs::path path = File_ToPath(pPath);
    // create_directories returns false without an error when the folder is already there, so
    // success is judged by is_directory instead: an existing folder passes, and an existing file
    // of that name fails.
    fs::create_directories(path, ec);
    if (!ec && fs::is_directory(path, ec))
        return true;
    pErr.Set(C_ERC_System, C_ERC_CreateObject, ec.value(), L"Не удалось создать каталог", Str_ShownName(pPath),
             L"File_CreateDirectories", L"");
    return false;
}

bool File_ClearFolderAll(TError& pErr, const UnicodeString& pPath)
{
    std::error_code ec;
    // remove_all of a missing path removes nothing without an error, so clearing what is not there
    // succeeds.
    fs::remove_all(File_ToPath(pPath), ec);
    if (!ec)
        return true;
    pErr.Set_Internal(L"Не смог удалить папку/файл", Str_ShownName(pPath));
    return false;
}

bool File_Delete(TError& pErr, const UnicodeString& pPath)
{
    std::error_code ec;
    // remove returns false for a missing path, so deleting what is not there is reported as a
    // failure; it removes only files, links and empty folders.
    if (fs::remove(File_ToPath(pPath), ec) && !ec)
        return true;
    pErr.Set_Internal(L"Не смог удалить папку/файл", Str_ShownName(pPath));
    return false;
}

bool File_Rename(TError& pErr, const UnicodeString& pPathSrc, const UnicodeString& pPathTrg)
{
    std::error_code ec;
    fs::rename(File_ToPath(pPathSrc), File_ToPath(pPathTrg), ec);
    if (!ec)
        return true;
    pErr.Set_Internal(L"Не смог переименовать '" + Str_ShownName(pPathSrc) + L"' в " + Str_ShownName(pPathTrg),
                      L"Системная ошибка " + Decimal(ec.value()));
    return false;
}

bool File_GetFreeSpace(const UnicodeString& pPath, uint64_t& pBytes)
{
    std::error_code ec;
    const fs::space_info space = fs::space(File_ToPath(pPath), ec);
    if (ec)
        return false;
    // available, not free: blocks the file system keeps for privileged users are not counted.
    pBytes = space.available;
    return true;
}

bool File_Sync(TError& pErr, const UnicodeString& pPath)
{
    const fs::path path = File_ToPath(pPath);
    const int error = SyncError(path);
    return error == 0 || SetSyncError(pErr, path, error);
}

bool File_SyncTree(TError& pErr, const UnicodeString& pFolder)
{
    const fs::path root = File_ToPath(pFolder);
    std::error_code ec;
    // The iterator does not descend into linked folders by default; an error while it is built or
    // advanced ends the loop and is reported against the root.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_type type = it->symlink_status(ec).type();
        // Only regular files and folders are flushed; links, sockets and pipes are passed over.
        // The root itself is flushed last, after everything under it.
        const int error = !ec && (type == fs::file_type::regular || type == fs::file_type::directory)
                              ? SyncError(it->path())
                              : 0;
        if (error != 0)
            return SetSyncError(pErr, it->path(), error);
    }
    if (ec)
        return SetSyncError(pErr, root, ec.value());
    return File_Sync(pErr, pFolder);
}

bool File_CreateSynced(TError& pErr, const UnicodeString& pPath)
{
    const fs::path path = File_ToPath(pPath);
    // O_TRUNC empties an existing file, and mode 0600 (further narrowed by the umask) leaves it to
    // its owner; the parent folder is flushed afterwards so the new name reaches the disk too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : SyncAndClose(fd);
    if (error == 0)
        error = SyncError(FolderOf(path));
    return error == 0 || SetSyncError(pErr, path, error);
}

bool File_ChangeTimeEdit(TError& pErr, const UnicodeString& pPathSrc, long pNewTime)
{
    boost::system::error_code ec;
    boost::filesystem::last_write_time(ToBoostPath(pPathSrc), static_cast<std::time_t>(pNewTime), ec);
    if (!ec)
        return true;
    pErr.Set_Internal(L"Не смог изменить время '" + Str_ShownName(pPathSrc), L"");
    return false;
}

bool File_JoinSafe(TError& pErr, const UnicodeString& pFolder, const UnicodeString& pName, UnicodeString& pResult)
{
    const auto refuse = [&]() {
        pErr.Set_InvalidData(L"Недопустимое имя файла", Str_ShownName(pName));
        return false;
    };
    // A leading slash of either kind marks an absolute name, and a colon anywhere is refused, as a
    // drive or stream separator.
    if (pName.empty() || pName.front() == L'/' || pName.front() == L'\\' ||
        pName.find(L':') != UnicodeString::npos ||
        std::any_of(pName.begin(), pName.end(),
                    [](wchar_t pChar) {
                        return Str_IsControlChar(pChar) || Str_IsLayoutControl(pChar) || Str_IsHiddenChar(pChar);
                    }))
        return refuse();
    UnicodeString relative;
    std::size_t start = 0;
    // The "<=" makes the loop handle the part after the last separator; once start passes the
    // size, it ends. Example: "a//./b/" splits into "a", "", ".", "b" and "", and gives "a/b";
    // "./" leaves nothing and is refused, and "a/../b" is refused at its "..".
    while (start <= pName.size()) {
        std::size_t end = pName.find_first_of(L"/\\", start);
        if (end == UnicodeString::npos)
            end = pName.size();
        const UnicodeString part = pName.substr(start, end - start);
        if (part == L"..")
            return refuse();
        if (!part.empty() && part != L".") {
            if (!relative.empty())
                relative += L'/';
            relative += part;
        }
        start = end + 1;
    }
    if (relative.empty())
        return refuse();
    // Example: folder "data" with "x/y" gives "data/x/y"; folder "data/" gives the same without a
    // doubled slash.
    if (pFolder.empty())
        pResult = relative;
    else if (pFolder.back() == L'/' || pFolder.back() == L'\\')
        pResult = pFolder + relative;
    else
        pResult = pFolder + L'/' + relative;
    return true;
}

void File_IgnoreSizeLimitSignal()
{
#ifdef SIGXFSZ
    // Guarded because not every platform defines SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool File_LoadTextBytes(TError& pErr, const UnicodeString& pFileName, TByteVector& pResult)
{
    // Binary mode, so line ends reach the caller unchanged.
    std::ifstream in(File_ToPath(pFileName), std::ios::binary);
    if (!in) {
        pErr.Set_OpenError(L"Ошибка открытия файла", pFileName);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1 and is refused together with a file over C_TextFile_MaxSize.
    if (size < 0 || static_cast<uint64_t>(size) > C_TextFile_MaxSize) {
        pErr.Set(C_ERC_LimitExceeded, L"Файл слишком большой", pFileName);
        return false;
    }
    in.seekg(0, std::ios::beg);
    TByteVector bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and yields an empty vector.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        pErr.Set(C_ERC_CommonRead, L"Ошибка чтения файла", pFileName);
        return false;
    }
    // The three-byte UTF-8 byte-order mark; pResult is set only after every step has succeeded.
    static const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
    if (bytes.size() >= 3 && std::equal(std::begin(bom), std::end(bom), bytes.begin()))
        bytes.erase(bytes.begin(), bytes.begin() + 3);
    pResult = std::move(bytes);
    return true;
}

// A close error here goes unreported; Close gives it.
TFileWriter::~TFileWriter()
{
    if (pvFd >= 0)
        ::close(pvFd);
}

bool TFileWriter::Open(TError& pErr, const UnicodeString& pPath, E_Open pHow)
{
    // Any file still open is closed first, and its close error is dropped; pvPath is set before
    // the open so that an open error names the new path.
    TError closed;
    Close(closed);
    pvPath = pPath;
    // New adds O_EXCL, which together with O_CREAT makes the open fail when the name exists;
    // Append writes at the end; Empty truncates. Mode 0666 is narrowed by the umask.
    const int how = pHow == E_Open::New ? O_EXCL : pHow == E_Open::Append ? O_APPEND : O_TRUNC;
    const int fd = ::open(File_ToPath(pPath).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | how, 0666);
    if (fd < 0) {
        const int error = errno;
        pErr.Set_FileError(C_ERC_CommonOpen, error, L"Ошибка открытия файла", Str_ShownName(pPath));
        return false;
    }
    pvFd = fd;
    return true;
}

bool TFileWriter::Write(TError& pErr, const void* pBytes, std::size_t pCount)
{
    const auto* bytes = static_cast<const unsigned char*>(pBytes);
    // write may take fewer bytes than asked, so the loop advances: 10000 bytes of which 4096 are
    // taken leaves 5904 for the next call. EINTR is retried, and a writer that is not open fails
    // with EBADF.
    while (pCount > 0) {
        const ssize_t written = pvFd >= 0 ? ::write(pvFd, bytes, pCount) : -1;
        const int error = pvFd < 0 ? EBADF : written < 0 ? errno : 0;
        if (error == EINTR)
            continue;
        if (written <= 0) {
            SetWriteFailed(pErr, error, pvPath);
            return false;
        }
        bytes += written;
        pCount -= static_cast<std::size_t>(written);
    }
    return true;
}

bool TFileWriter::Close(TError& pErr)
{
    if (pvFd < 0)
        return true;
    const int fd = pvFd;
    // The descriptor is forgotten before close, so it is never closed twice and a second Close
    // returns true.
    pvFd = -1;
    if (::close(fd) == 0)
        return true;
    const int error = errno;
    SetWriteFailed(pErr, error, pvPath);
    return false;
}

// Closing the only descriptor releases the flock lock.
TFileLock::~TFileLock()
{
    if (pvFd >= 0)
        ::close(pvFd);
}

bool TFileLock::TryLock(TError& pErr, const UnicodeString& pPath, bool& pTaken)
{
    pTaken = false;
    // A lock already held by this object counts as taken again, without a new open.
    if (pvFd >= 0) {
        pTaken = true;
        return true;
    }
    const int fd = ::open(File_ToPath(pPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        pErr.Set_OpenError(errno, L"Не удалось открыть файл блокировки", Str_ShownName(pPath));
        return false;
    }
    int rc = 0;
    // flock locks belong to the open file, so two objects in one process exclude each other too;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        pvFd = fd;
        pTaken = true;
        return true;
    }
    const int error = errno;
    ::close(fd);
    // Another holder has the lock: the result is true with pTaken false, and the descriptor is
    // closed.
    if (error == EWOULDBLOCK)
        return true;
    pErr.Set_OpenError(error, L"Не удалось заблокировать файл", Str_ShownName(pPath));
    return false;
}

} // namespace Korvel::System

#pragma once

// File helpers: existence, size, times, folders, deletion, renaming, and the one safe way to
// put a name that came from outside (a server, a meter, a file) under a folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "zr_datetime.h"
#include "zr_error.h"

namespace Korvel::System {

// The operating-system path of a wide name (UTF-8 bytes on POSIX).
std::filesystem::path File_ToPath(const UnicodeString& pFileName);

bool File_IsExists(const UnicodeString& pFileName);
bool File_GetSize(const UnicodeString& pFileName, uint64_t& pResult);
bool File_GetDateTimeChange(const UnicodeString& pFileName, TDateTime& pResult);
bool File_GetDateTimeChange(const UnicodeString& pFileName, long& pResult);
bool File_GetDateTimeCreate(const UnicodeString& pFileName, TDateTime& pResult);
bool File_CreateDirectories(TError& pErr, const UnicodeString& pPath);
bool File_ClearFolderAll(TError& pErr, const UnicodeString& pPath);
bool File_Delete(TError& pErr, const UnicodeString& pPath);
bool File_Rename(TError& pErr, const UnicodeString& pPathSrc, const UnicodeString& pPathTrg);
bool File_ChangeTimeEdit(TError& pErr, const UnicodeString& pPathSrc, long pNewTime);
// The bytes a user may still write on the disk that holds pPath; false when that cannot be learnt.
bool File_GetFreeSpace(const UnicodeString& pPath, uint64_t& pBytes);
// Flushes a file, or the entries of a folder, to the disk (fsync): what was written survives a power cut.
bool File_Sync(TError& pErr, const UnicodeString& pPath);
// Flushes every file and folder under pFolder, and pFolder itself; links are not followed.
bool File_SyncTree(TError& pErr, const UnicodeString& pFolder);
// Makes an empty file only its owner may read, flushed to the disk with its name.
bool File_CreateSynced(TError& pErr, const UnicodeString& pPath);

// pFolder joined with a relative pName that must stay under it: an empty name, an absolute name, a drive or
// stream colon, a control character (NUL and newline among them), a layout control (the name would show
// reordered), a hidden character (it would show as another name) or any ".." part is refused. Both slashes
// separate parts, and empty and "." parts are dropped; the result uses "/". Every name the program did not choose
// itself goes through here.
bool File_JoinSafe(TError& pErr, const UnicodeString& pFolder, const UnicodeString& pName, UnicodeString& pResult);

// A write past the process's file-size limit (ulimit -f) ends the process by a signal unless it is ignored; ignored,
// the write fails with EFBIG and is told as any failed write. Called once at the program's start.
void File_IgnoreSizeLimitSignal();

// The whole content of a text file, without a leading UTF-8 byte-order mark.
bool File_LoadTextBytes(TError& pErr, const UnicodeString& pFileName, TByteVector& pResult);

// A file written piece by piece as its bytes come, so that none of them waits in memory; closed when the object
// goes.
class TFileWriter {
public:
    TFileWriter() = default;
    ~TFileWriter();
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    // How a file is opened: made, and refused when the file system already holds one of that name; made when
    // missing and emptied; or made when missing and written on at its end.
    enum class E_Open { New, Empty, Append };

    bool Open(TError& pErr, const UnicodeString& pPath, E_Open pHow);
    bool IsOpen() const { return pvFd >= 0; }
    bool Write(TError& pErr, const void* pBytes, std::size_t pCount);
    // False when the file cannot be closed, as a full disk may make it; nothing open closes with true.
    bool Close(TError& pErr);

private:
    int pvFd = -1;
    UnicodeString pvPath;
};

// An exclusive lock on a file, held while the object lives and never waited for. It holds across processes as
// across threads, since each holder opens the file on its own; the file stays when the lock goes, as removing it
// could let a third holder lock a new file while the second still holds the old one.
class TFileLock {
public:
    TFileLock() = default;
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Locks pPath, made when missing: pTaken is false when another holder has the lock. False, with the error,
    // when the file cannot be opened or locked at all.
    bool TryLock(TError& pErr, const UnicodeString& pPath, bool& pTaken);

private:
    int pvFd = -1;
};

} // namespace Korvel::System

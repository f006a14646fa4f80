#pragma once

// File helpers: existence, size, times, folders, deletion, renaming, and the one safe way to
// put a name that came from outside (a server, a meter, a file) under a folder.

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

// pFolder joined with a relative pName that must stay under it: an empty name, an absolute name, a drive or
// stream colon, a control character (NUL and newline among them), a layout control (the name would show
// reordered) or any ".." part is refused. Both slashes separate parts; the result uses "/". Every name the
// program did not choose itself goes through here.
bool File_JoinSafe(TError& pErr, const UnicodeString& pFolder, const UnicodeString& pName, UnicodeString& pResult);

// The whole content of a text file, without a leading UTF-8 byte-order mark.
bool File_LoadTextBytes(TError& pErr, const UnicodeString& pFileName, TByteVector& pResult);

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

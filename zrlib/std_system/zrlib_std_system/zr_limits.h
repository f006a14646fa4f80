#pragma once

// Limits and defaults of the system library, in one place.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Korvel::System {

// ---- threads, log and log files ----
// Delayed error lines one log writer keeps at most, and the longest wait it accepts.
constexpr std::size_t C_Log_MaxDelayedLines = 1000;
constexpr unsigned C_Log_MaxDelayMs = 1800000;
// Numbered files tried per period before the log gives up on the pass.
constexpr unsigned C_Log_MaxFilesPerPeriod = 10000;
// Characters of the file prefix (with its "_") kept in a log file name.
constexpr std::size_t C_Log_MaxFilePrefixChars = 20;
// The longest sleep of an idle log writer: a wall-clock jump delays a new period's file at most this long.
constexpr unsigned C_Log_MaxIdleWaitMs = 60000;
// A writer that has just written waits this long for more lines, so a burst becomes one file write.
constexpr unsigned C_Log_GatherMs = 1;
// The longest a line waits for room in a full queue of a running writer before it is dropped (a writer that
// cannot write, e.g. on a hung disk, must not stop every thread that logs).
constexpr unsigned C_Log_MaxRoomWaitMs = 2000;
// Bytes a pending binary dump keeps when the dump size is unlimited.
constexpr std::size_t C_Log_MaxBinCollect = 1048576;
// Defaults of every log.
constexpr uint32_t C_Log_DefMaxFileSizeBytes = 2097152;
constexpr uint32_t C_Log_DefHexWidth = 16;
constexpr uint32_t C_Log_DefHexMaxSize = 131072;
constexpr uint32_t C_Log_DefBufInitialSize = 32768;
constexpr uint32_t C_Log_DefBufMaxSize = 524288;
constexpr uint32_t C_Log_DefDelayBinFlushMs = 500;
constexpr uint32_t C_Log_DefLevel = 31;
// The application log: folder "log" under a base folder, hourly UTF-8 files.
constexpr const wchar_t* C_AppLog_Folder = L"log";
constexpr const wchar_t* C_AppLog_FilePrefix = L"OvraMeter";
constexpr const wchar_t* C_AppLog_MesPrefix = L"Приложение";

// ---- text files and parameter trees ----
// A text or parameter file larger than this is refused rather than read into memory.
constexpr uint64_t C_TextFile_MaxSize = 64ull * 1024 * 1024;
// Nesting of objects in a parameter tree.
constexpr unsigned C_TreeParam_MaxDepth = 32;

// ---- byte buffer ----
// Appending a block above this size reserves the final size plus C_SmartBuffer_ReserveExtra at once,
// so firmware images grow the storage once.
constexpr uint32_t C_SmartBuffer_LargeBlock = 100000;
constexpr uint32_t C_SmartBuffer_ReserveExtra = 10000;
// The read index is 32 bits: a file larger than this is refused rather than loaded.
constexpr uint64_t C_SmartBuffer_MaxFileSize = 0xFFFFFFFFull;
// Length bytes an A-XDR long-form length may carry (the length is at most 32 bits).
constexpr unsigned C_XDR_MaxLengthBytes = 4;

// ---- ZRS format ----
// Containers nested deeper than this are refused, on parse and on encode.
constexpr unsigned C_ZRS_MaxNestingDepth = 64;
// The most bytes a ZRS parse reports as missing (CtxCode is 32-bit signed); a body that declares
// more than this beyond the bytes at hand is refused as malformed instead of waited for.
constexpr uint64_t C_ZRS_MaxMissingBytes = 0x7FFFFFFF;

// ---- update client ----
// The signature of every Hello unless the client's settings give another; the update server must
// expect the same bytes.
constexpr std::array<uint8_t, 8> C_UPD_DefHelloSign = {0x4F, 0x56, 0x52, 0x41, 0x2D, 0x55, 0x50, 0x44};
// Bytes one read of the update client takes at most.
constexpr uint32_t C_UPD_ReadChunk = 65535;
// The largest answer of the update server the client accepts; a longer one is refused before the rest
// is read, so a broken or hostile server cannot make the client hold more than this and one read.
constexpr uint64_t C_UPD_MaxAnswerBytes = 8ull * 1024 * 1024;
// What one unit of the update protocol may parse into: the elements of any one array (so the records of one file
// list), and the ZRS elements of the whole unit, sixteen for each record a list may hold (a file record with all
// its fields parses into twelve). Past them the unit is refused before more is allocated, so one answer costs at
// most a few hundred megabytes, whatever its bytes say.
constexpr uint64_t C_UPD_MaxListEntries = 65536;
constexpr uint64_t C_UPD_MaxAnswerElements = 16 * C_UPD_MaxListEntries;
// A downloaded file's unit is never held whole: its body goes into the file as it arrives, within the bytes of the
// file still to come, and only its other fields are held, at most this many bytes (or a unit whose body comes
// before its tag or sub-command, whole). The file list, not this cap, decides how large a file may be.
constexpr uint64_t C_UPD_FileTransferAllowance = 64ull * 1024;
// The whole of one check, from the connect to the list's last byte: a server that sends a byte a minute ends it
// here, not never. A download then gets this much again and the time its declared bytes take at the lowest rate.
constexpr uint32_t C_UPD_DefCheckTimeOutMs = 120000;
constexpr uint32_t C_UPD_DefMinDownloadRate = 16384; // bytes per second
// A unit that arrives in many reads is parsed again only once its bytes have doubled since the last parse, or
// when the server has been silent this long (doubled after each such parse that still wanted more, and due at
// the read's time-out at the latest): so a unit is parsed a number of times logarithmic in its bytes and in the
// read's time-out, never after every read, and a unit whose last bytes came is taken at once or after the pause.
constexpr uint32_t C_UPD_ParsePauseMs = 20;
// A download is written into the new-files folder's name with this suffix, and replaces the folder only once
// it is whole; the former content waits under the second suffix until the new one is in place.
constexpr const wchar_t* C_UPD_StagingSuffix = L".part";
constexpr const wchar_t* C_UPD_FormerSuffix = L".prev";
// A download, and the tidy-up of these folders before a check, hold an exclusive lock on this file in the work
// folder: another instance of the program downloading into the same folders would clear the staging folder under
// this one and mix its parts in.
constexpr const wchar_t* C_UPD_DownloadLockName = L"download.lock";
// From before a download's first rename until both renames are on the disk, this file in the work folder marks
// the swap: a former folder the next check finds beside with it is the last download, to put back when the
// new-files folder is missing or empty; without it, one that only waited to be deleted.
constexpr const wchar_t* C_UPD_SwapMarkName = L"download.swap";
// The largest part of a file an upload sends; a larger file goes in parts.
constexpr uint32_t C_UPD_DefMaxPartSize = 524288;

// ---- stored passwords ----
// PBKDF2-HMAC-SHA-256 rounds of a new password hash; a stored hash names its own count, which a check takes
// only up to the maximum, so a damaged file cannot make one check run for minutes.
constexpr uint32_t C_Password_HashRounds = 310000;
constexpr uint32_t C_Password_MaxHashRounds = 10000000;
constexpr std::size_t C_Password_SaltBytes = 16;
constexpr std::size_t C_Password_HashBytes = 32;

// ---- A-XDR data ----
// Arrays and structures nested deeper than this are refused on parse (the parser recurses per level).
constexpr unsigned C_XDR_MaxNestingDepth = 64;
// The elements read in one parse come from chunks of a pool: the first this large, each next one twice the
// one before, up to the last size.
constexpr std::size_t C_XDR_PoolFirstChunk = 1024;
constexpr std::size_t C_XDR_PoolLastChunk = 64 * 1024;

} // namespace Korvel::System

/*
 * Encodes, decodes, copies and frees A-XDR elements: integers, reals, bit strings, date-time
 * kinds, byte strings, and nested arrays and structures. TXDR_Base::Encode and Parse wrap each
 * class's VM_ methods with the tag byte, exception capture and a fallback error. TXDR_Variant
 * holds one owned element and converts it to plain values. A parse of an array or structure draws
 * every element of its tree from one TXDR_NodePool, whose count of live elements lets the chunks
 * go only when the last element is freed; a pointer-sized head in front of every element tells the
 * delete whether it came from a pool or the heap. Trees are freed with a tally that hands pool
 * counts back in batches, and the XDR_GetItem_ helpers read typed values out of arrays, pushing a
 * type-needed error on mismatch.
 */
#include "zr_xdr.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "zr_limits.h"

#if defined(__SANITIZE_ADDRESS__)
// Set under AddressSanitizer, so pooled blocks are poisoned when their element is freed and
// unpoisoned before the chunks go.
#define ZR_XDR_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_XDR_POOL_ASAN 1
#endif
#endif
#ifdef ZR_XDR_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Korvel::System {

namespace {

// In front of every element: the pool it came from, or null for the heap.
constexpr std::size_t C_XdrNodeHead = sizeof(TXDR_NodePool*);

// The head plus the element size rounded up to whole heads, which keeps the next block taken from
// a chunk aligned. With an 8-byte pointer, a 20-byte class takes 8 + 24 = 32 bytes.
constexpr std::size_t XdrNodeBytes(std::size_t pSize)
{
    return C_XdrNodeHead + (pSize + C_XdrNodeHead - 1) / C_XdrNodeHead * C_XdrNodeHead;
}

const wchar_t* const C_TypeNeeded = L"Ожидался тип XDR.";

// The integer kinds accepted by the conversions. The boolean is not among them, although IntWidth
// gives it a one-byte body.
bool IsIntTag(E_XDRTag pTag)
{
    switch (pTag) {
    case ZRC_XDRT_Int32:
    case ZRC_XDRT_UInt32:
    case ZRC_XDRT_Int8:
    case ZRC_XDRT_Int16:
    case ZRC_XDRT_UInt8:
    case ZRC_XDRT_UInt16:
    case ZRC_XDRT_Int64:
    case ZRC_XDRT_UInt64:
    case ZRC_XDRT_Enum:
        return true;
    default:
        return false;
    }
}

bool IsFloatTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_Float || pTag == ZRC_XDRT_Float32 || pTag == ZRC_XDRT_Float64;
}

bool IsDateTimeTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_DateTime || pTag == ZRC_XDRT_Date || pTag == ZRC_XDRT_Time;
}

// Only these two tags hold children, so the parse recurses and the free descends on them alone.
bool IsArrayTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_Array || pTag == ZRC_XDRT_Structure;
}

// Body size of the integer kinds and the boolean; 0 for any other tag.
unsigned int IntWidth(E_XDRTag pTag)
{
    switch (pTag) {
    case ZRC_XDRT_Bool:
    case ZRC_XDRT_Int8:
    case ZRC_XDRT_UInt8:
    case ZRC_XDRT_Enum:
        return 1;
    case ZRC_XDRT_Int16:
    case ZRC_XDRT_UInt16:
        return 2;
    case ZRC_XDRT_Int32:
    case ZRC_XDRT_UInt32:
        return 4;
    case ZRC_XDRT_Int64:
    case ZRC_XDRT_UInt64:
        return 8;
    default:
        return 0;
    }
}

// Enum and Bool are read unsigned.
bool IsSignedTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_Int8 || pTag == ZRC_XDRT_Int16 || pTag == ZRC_XDRT_Int32 || pTag == ZRC_XDRT_Int64;
}

// Body size of the date-time kinds; 0 for any other tag.
unsigned int DateTimeWidth(E_XDRTag pTag)
{
    // The sums of the fields WriteBody writes. A date is 2 + 1 + 1 + 1 = 5 bytes and a time 4. A
    // date-time is 5 + 4, plus 2 for the deviation and 1 for the status, giving 12.
    switch (pTag) {
    case ZRC_XDRT_DateTime:
        return 12;
    case ZRC_XDRT_Date:
        return 5;
    case ZRC_XDRT_Time:
        return 4;
    default:
        return 0;
    }
}

// Milliseconds travel as hundredths, so 345 ms is written as 34 and read back as 340. The 'any'
// marker passes through unchanged in both directions.
uint8_t HundredthsFromMs(uint16_t pMs)
{
    return pMs == TDateTime::C_AnyMSec ? TDateTime::C_AnyByte : static_cast<uint8_t>(pMs / 10);
}

uint16_t MsFromHundredths(uint8_t pHundredths)
{
    return pHundredths == TDateTime::C_AnyByte ? TDateTime::C_AnyMSec : static_cast<uint16_t>(pHundredths * 10);
}

// A new element of pSrc's family for pSrc's tag. Every class has its own tag, so the tag names the class.
template <class TFamily>
std::unique_ptr<TFamily> NewOfTag(const TFamily& pSrc)
{
    // XDR_CreateInstance returns a TXDR_Base pointer. The cast back relies on the tag's class
    // being pSrc's class, and the new element comes from the heap, not from a pool.
    return std::unique_ptr<TFamily>(static_cast<TFamily*>(XDR_CreateInstance(pSrc.GetTag()).release()));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// where elements live

// The elements read in one parse, laid one after the other into chunks. Every element taken holds the pool,
// and so does the parse while it runs; the last to let go gives every chunk back at once. Elements may leave
// their tree (and their thread) before the tree goes, hence the count.
class TXDR_NodePool {
public:
    TXDR_NodePool() = default;
    TXDR_NodePool(const TXDR_NodePool&) = delete;
    TXDR_NodePool& operator=(const TXDR_NodePool&) = delete;

    // pBytes: a multiple of the element alignment.
    void* Take(std::size_t pBytes)
    {
        // A block larger than what is left starts a new chunk; the tail of the old chunk stays
        // unused until the pool goes.
        if (pBytes > pvLeft)
            NewChunk(pBytes);
        void* block = pvNext;
        pvNext += pBytes;
        pvLeft -= pBytes;
        // Counted without atomics, since only the running parse takes blocks; EndParse folds the
        // count into pvUsers.
        ++pvTaken;
        return block;
    }

    // The elements taken during the parse hold the pool from its end on (their count is kept without a lock
    // meanwhile); the parse lets go of it, and with no element taken the pool goes.
    void EndParse()
    {
        // Worked count, with H the parse hold. A parse that takes 5 elements and frees 2 on the
        // way leaves H - 2. Adding 5 gives H + 3, and letting go of H leaves 3 for the surviving
        // elements. Had all 5 been freed, the release would meet exactly H and delete the pool.
        pvUsers.fetch_add(pvTaken, std::memory_order_relaxed);
        Release(C_ParseHold);
    }

    void Release(std::size_t pCount = 1)
    {
        // fetch_sub returns the count before the subtraction, so equality means this call brought
        // it to zero. acq_rel orders every earlier release before the delete.
        if (pvUsers.fetch_sub(pCount, std::memory_order_acq_rel) == pCount)
            delete this;
    }

private:
    // What the parse holds: more than any parse takes, so elements freed while it runs never reach zero.
    static constexpr std::size_t C_ParseHold = std::numeric_limits<std::size_t>::max() / 2;

    // Private, so only Release deletes a pool. Under ASan the poisoned blocks are made readable
    // again before the chunk arrays are freed.
    ~TXDR_NodePool()
    {
#ifdef ZR_XDR_POOL_ASAN
        for (const S_Chunk& chunk : pvChunks)
            ASAN_UNPOISON_MEMORY_REGION(chunk.Bytes.get(), chunk.Size);
#endif
    }

    // Chunk sizes double up to C_XDR_PoolLastChunk, so a large tree needs few allocations while a
    // small one stays in a small first chunk. A block larger than the current chunk size gets a
    // chunk of exactly its own size.
    void NewChunk(std::size_t pAtLeast)
    {
        const std::size_t size = std::max(pAtLeast, pvChunkSize);
        // Left uninitialised: every element writes its own bytes.
        pvChunks.push_back({std::unique_ptr<unsigned char[]>(new unsigned char[size]), size});
        pvNext = pvChunks.back().Bytes.get();
        pvLeft = size;
        pvChunkSize = std::min(pvChunkSize * 2, C_XDR_PoolLastChunk);
    }

    struct S_Chunk {
        std::unique_ptr<unsigned char[]> Bytes;
        std::size_t Size = 0;
    };
    std::vector<S_Chunk> pvChunks;
    unsigned char* pvNext = nullptr;
    std::size_t pvLeft = 0;
    std::size_t pvChunkSize = C_XDR_PoolFirstChunk;
    std::size_t pvTaken = 0;
    // Starts at the parse hold, so elements freed during the parse cannot bring the count to zero
    // before EndParse adds the taken count.
    std::atomic<std::size_t> pvUsers{C_ParseHold};
};

namespace {

// The outermost array or structure of a parse opens the pool its elements come from.
class T_XdrParsePool {
public:
    // Made on the stack by VM_Parse. Its destructor runs when the outermost parse returns, on
    // success or failure, and hands the pool over to its elements.
    T_XdrParsePool() : pvPool(new TXDR_NodePool) {}
    ~T_XdrParsePool() { pvPool->EndParse(); }
    T_XdrParsePool(const T_XdrParsePool&) = delete;
    T_XdrParsePool& operator=(const T_XdrParsePool&) = delete;

    TXDR_NodePool& Pool() const { return *pvPool; }

private:
    // After EndParse this pointer no longer keeps the pool alive; the surviving elements do.
    TXDR_NodePool* pvPool;
};

// Carries a class as a value, so one generic lambda can be called for whichever class the tag
// names.
template <class T>
struct S_Kind {
    using Type = T;
};

// pVisit called with S_Kind of the tag's class, or S_Kind<void> for a tag without one: the one table of tags and
// classes, for making an element and for knowing its size.
template <class TVisit>
decltype(auto) VisitKindOfTag(E_XDRTag pTag, TVisit&& pVisit)
{
    // Float and Float32 both give TXDR_Float32. Tags with a name but no class, such as TimeOld,
    // BCD, CompactArray and None, reach the void case.
    switch (pTag) {
    case ZRC_XDRT_NULL: return pVisit(S_Kind<TXDR_NULL>{});
    case ZRC_XDRT_Array: return pVisit(S_Kind<TXDR_Array>{});
    case ZRC_XDRT_Structure: return pVisit(S_Kind<TXDR_Structure>{});
    case ZRC_XDRT_Bool: return pVisit(S_Kind<TXDR_Bool>{});
    case ZRC_XDRT_BitString: return pVisit(S_Kind<TXDR_BitString>{});
    case ZRC_XDRT_Int32: return pVisit(S_Kind<TXDR_SInt32>{});
    case ZRC_XDRT_UInt32: return pVisit(S_Kind<TXDR_UInt32>{});
    case ZRC_XDRT_Float: return pVisit(S_Kind<TXDR_Float32>{});
    case ZRC_XDRT_OctetString: return pVisit(S_Kind<TXDR_OctetString>{});
    case ZRC_XDRT_VisibleString: return pVisit(S_Kind<TXDR_VisibleString>{});
    case ZRC_XDRT_UTF8: return pVisit(S_Kind<TXDR_UTF8String>{});
    case ZRC_XDRT_Int8: return pVisit(S_Kind<TXDR_SInt8>{});
    case ZRC_XDRT_Int16: return pVisit(S_Kind<TXDR_SInt16>{});
    case ZRC_XDRT_UInt8: return pVisit(S_Kind<TXDR_UInt8>{});
    case ZRC_XDRT_UInt16: return pVisit(S_Kind<TXDR_UInt16>{});
    case ZRC_XDRT_Int64: return pVisit(S_Kind<TXDR_SInt64>{});
    case ZRC_XDRT_UInt64: return pVisit(S_Kind<TXDR_UInt64>{});
    case ZRC_XDRT_Enum: return pVisit(S_Kind<TXDR_Enum>{});
    case ZRC_XDRT_Float32: return pVisit(S_Kind<TXDR_Float32>{});
    case ZRC_XDRT_Float64: return pVisit(S_Kind<TXDR_Float64>{});
    case ZRC_XDRT_DateTime: return pVisit(S_Kind<TXDR_DateTime>{});
    case ZRC_XDRT_Date: return pVisit(S_Kind<TXDR_Date>{});
    case ZRC_XDRT_Time: return pVisit(S_Kind<TXDR_Time>{});
    default: return pVisit(S_Kind<void>{});
    }
}

// A new element of the tag's class, from the pool when one is given; null for a tag without one.
std::unique_ptr<TXDR_Base> NewElementOfTag(E_XDRTag pTag, TXDR_NodePool* pPool)
{
    // The pooled form uses TXDR_Base's pool operator new, which records the pool in the head. For
    // the void kind, if constexpr compiles only the null branch.
    return VisitKindOfTag(pTag, [pPool](auto pKind) -> std::unique_ptr<TXDR_Base> {
        using T = typename decltype(pKind)::Type;
        if constexpr (std::is_void_v<T>)
            return nullptr;
        else
            return std::unique_ptr<TXDR_Base>(pPool ? new (*pPool) T() : new T());
    });
}

#ifdef ZR_XDR_POOL_ASAN
// The bytes an element of the tag's class takes in a pool.
std::size_t PooledBytesOfTag(E_XDRTag pTag)
{
    // Needed because FreeElements destroys pooled elements in place, and no sized delete then
    // tells it how many bytes to poison.
    return VisitKindOfTag(pTag, [](auto pKind) -> std::size_t {
        using T = typename decltype(pKind)::Type;
        if constexpr (std::is_void_v<T>)
            return 0;
        else
            return XdrNodeBytes(sizeof(T));
    });
}
#endif

} // namespace

// The head keeps an element on the alignment of the pointer in front of it, which every element class keeps too.
static_assert(alignof(TXDR_IntBase) <= C_XdrNodeHead && alignof(TXDR_FloatBase) <= C_XdrNodeHead &&
              alignof(TXDR_BitString) <= C_XdrNodeHead && alignof(TXDR_DateTime) <= C_XdrNodeHead &&
              alignof(TXDR_OSBase) <= C_XdrNodeHead && alignof(TXDR_ArBase) <= C_XdrNodeHead);

// Heap elements get the same head as pooled ones, holding null, so the sized delete can tell the
// two apart. The caller gets the address just past the head.
void* TXDR_Base::operator new(std::size_t pSize)
{
    void* block = ::operator new(XdrNodeBytes(pSize));
    *static_cast<TXDR_NodePool**>(block) = nullptr;
    return static_cast<unsigned char*>(block) + C_XdrNodeHead;
}

// The block counts in the pool's taken count, and the head records the pool for the delete.
void* TXDR_Base::operator new(std::size_t pSize, TXDR_NodePool& pPool)
{
    void* block = pPool.Take(XdrNodeBytes(pSize));
    *static_cast<TXDR_NodePool**>(block) = &pPool;
    return static_cast<unsigned char*>(block) + C_XdrNodeHead;
}

// Runs only when a constructor throws inside a pooled new-expression. The block stays in its
// chunk, and only the pool's count is given back.
void TXDR_Base::operator delete(void* pPtr, TXDR_NodePool& pPool) noexcept
{
    if (pPtr != nullptr)
        pPool.Release();
}

// The head's pool pointer decides the case. A heap element returns the whole block, head included,
// to the heap; a pooled one hands one count back. A pooled block is never reused, and its memory
// goes with the pool.
void TXDR_Base::operator delete(void* pPtr, std::size_t pSize) noexcept
{
    if (pPtr == nullptr)
        return;
    void* block = static_cast<unsigned char*>(pPtr) - C_XdrNodeHead;
    TXDR_NodePool* pool = *static_cast<TXDR_NodePool**>(block);
    if (pool == nullptr) {
        ::operator delete(block);
        return;
    }
#ifdef ZR_XDR_POOL_ASAN
    // A freed element stays unreadable, as the heap's would.
    ASAN_POISON_MEMORY_REGION(block, XdrNodeBytes(pSize));
#else
    (void)pSize;
#endif
    pool->Release();
}

namespace {

// Reads the head in front of the element: null for a heap element.
TXDR_NodePool* PoolOf(const TXDR_Base* pElement)
{
    return *reinterpret_cast<TXDR_NodePool* const*>(reinterpret_cast<const unsigned char*>(pElement) - C_XdrNodeHead);
}

// The pool counts of the elements freed in one go, given back once per pool met rather than once per element: a
// locked decrement per element costs a tree read from a meter a good part of its free.
class T_PoolTally {
public:
    T_PoolTally() = default;
    T_PoolTally(const T_PoolTally&) = delete;
    T_PoolTally& operator=(const T_PoolTally&) = delete;
    ~T_PoolTally() { Flush(); }

    // Consecutive elements of one pool, the usual case for a tree from one parse, add up in one
    // count. A change of pool flushes the old count first.
    void Add(TXDR_NodePool* pPool) noexcept
    {
        if (pPool != pvPool) {
            Flush();
            pvPool = pPool;
        }
        ++pvCount;
    }

private:
    void Flush() noexcept
    {
        // Release may delete the pool, so the pointer is dropped right after the call.
        if (pvPool != nullptr)
            pvPool->Release(pvCount);
        pvPool = nullptr;
        pvCount = 0;
    }

    TXDR_NodePool* pvPool = nullptr;
    std::size_t pvCount = 0;
};

// Frees the elements and everything below them: a pooled element is destroyed in place and counted in the tally,
// one from the heap goes the usual way.
void FreeElements(std::vector<std::unique_ptr<TXDR_Base>>& pItems, T_PoolTally& pTally) noexcept
{
    // release takes each element out of its unique_ptr, so pooled elements are not deleted through
    // the sized delete, which would release the pool once per element.
    for (std::unique_ptr<TXDR_Base>& item : pItems) {
        TXDR_Base* element = item.release();
        if (element == nullptr)
            continue;
        TXDR_NodePool* pool = PoolOf(element);
        if (pool == nullptr) {
            // A heap element is deleted normally; its own destructor frees its children with a
            // tally of its own.
            delete element;
            continue;
        }
        // Only the classes of this file come from a pool, where an array tag is always an array or a structure.
        const E_XDRTag tag = element->GetTag();
        // The children are freed first, so the array's own destructor, run below, finds its Items
        // empty and frees nothing twice.
        if (IsArrayTag(tag))
            FreeElements(static_cast<TXDR_ArBase*>(element)->Items, pTally);
        element->~TXDR_Base();
#ifdef ZR_XDR_POOL_ASAN
        ASAN_POISON_MEMORY_REGION(reinterpret_cast<unsigned char*>(element) - C_XdrNodeHead, PooledBytesOfTag(tag));
#endif
        // Counted after the element is destroyed. The count goes back when the tally flushes,
        // which may delete the pool.
        pTally.Add(pool);
    }
    // Only null pointers are left after the loop.
    pItems.clear();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// names and sizes

UnicodeString GetName_E_XDRTag(E_XDRTag pTag)
{
    switch (pTag) {
    case ZRC_XDRT_NULL: return L"NULL";
    case ZRC_XDRT_Array: return L"Array";
    case ZRC_XDRT_Structure: return L"Structure";
    case ZRC_XDRT_Bool: return L"Bool";
    case ZRC_XDRT_BitString: return L"BitString";
    case ZRC_XDRT_Int32: return L"Int32";
    case ZRC_XDRT_UInt32: return L"UInt32";
    case ZRC_XDRT_Float: return L"Float";
    case ZRC_XDRT_OctetString: return L"OctetString";
    case ZRC_XDRT_VisibleString: return L"VisibleString";
    case ZRC_XDRT_TimeOld: return L"TimeOld";
    case ZRC_XDRT_UTF8: return L"UTF8";
    case ZRC_XDRT_BCD: return L"BCD";
    case ZRC_XDRT_Int8: return L"Int8";
    case ZRC_XDRT_Int16: return L"Int16";
    case ZRC_XDRT_UInt8: return L"UInt8";
    case ZRC_XDRT_UInt16: return L"UInt16";
    case ZRC_XDRT_CompactArray: return L"CompactArray";
    case ZRC_XDRT_Int64: return L"Int64";
    case ZRC_XDRT_UInt64: return L"UInt64";
    case ZRC_XDRT_Enum: return L"Enum";
    case ZRC_XDRT_Float32: return L"Float32";
    case ZRC_XDRT_Float64: return L"Float64";
    case ZRC_XDRT_DateTime: return L"DateTime";
    case ZRC_XDRT_Date: return L"Date";
    case ZRC_XDRT_Time: return L"XDRT_Time";
    case ZRC_XDRT_None: return L"None";
    }
    // A tag outside the list is shown by number, read as an unsigned 32-bit value.
    return L"Tag# " + Str_ConvertToString(static_cast<uint64_t>(static_cast<uint32_t>(pTag)));
}

// The smallest byte count from 1 to 8 that holds the value. 0 and 255 need 1, 256 needs 2, and
// 2^32 needs 5, because the loop stops at the first shift that leaves zero.
unsigned int XDR_GetMeanBytesCountUInt(uint64_t Value)
{
    unsigned int count = 1;
    while (count < 8 && (Value >> (8 * count)) != 0)
        ++count;
    return count;
}

unsigned int XDR_GetMeanBytesCountSInt(uint64_t pValue)
{
    // Takes the 64-bit pattern as it is, so any negative value counts 8 bytes.
    return XDR_GetMeanBytesCountUInt(pValue);
}

unsigned int XDR_GetLengthSize(uint64_t Value)
{
    // Below 128 the length takes one byte. From 128 on it takes one leading byte plus the value's
    // bytes, so 300 takes 1 + 2 = 3.
    return Value < 128 ? 1 : 1 + XDR_GetMeanBytesCountUInt(Value);
}

float XDR_NarrowToFloat(double pValue)
{
    // Converting a double beyond float range to float is undefined in C++, so such values become
    // signed infinities. NaN fails both tests and converts as it is.
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (pValue > maxFloat)
        return std::numeric_limits<float>::infinity();
    if (pValue < -maxFloat)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(pValue);
}

// ---------------------------------------------------------------------------------------------------------------
// TXDR_Size

bool TXDR_Size::Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // Read into a local, so Value changes only when the size was read.
    unsigned int value = 0;
    if (!pBuf.XDR_GetSize(pErr, value))
        return false;
    Value = value;
    return true;
}

bool TXDR_Size::Encode(TError& pErr, TSmartBuffer& pBuf) const
{
    return pBuf.XDR_PutSize(pErr, Value);
}

unsigned int TXDR_Size::GetSizeData() const
{
    return XDR_GetLengthSize(Value);
}

// ---------------------------------------------------------------------------------------------------------------
// TXDR_Base

UnicodeString TXDR_Base::OperationName(const wchar_t* pMethod) const
{
    // Error texts name the method and this element's tag name, as in TXDR_Base::Parse followed by
    // the tag in parentheses.
    return UnicodeString(L"TXDR_Base::") + pMethod + L" (" + GetFrStr_TagName() + L")";
}

bool TXDR_Base::SetShortage(TError& pErr, const TSmartBuffer& pBuf, unsigned int pNeeded, const wchar_t* pMethod) const
{
    // The shortage is reported by the buffer's own check under this element's operation name.
    return pBuf.CheckLeft(pErr, pNeeded, OperationName(pMethod));
}

// The generic copy writes the element with its tag into a scratch buffer and reads it back through
// TXDR_Variant::Parse, so the copy is a new element made by that parse. Classes with their own
// VM_Clone skip this round trip. Either failure throws with the last error code.
std::unique_ptr<TXDR_Base> TXDR_Base::VM_Clone() const
{
    // Encode only notes whether it wrote the tag; the source's note is put back.
    auto& source = const_cast<TXDR_Base&>(*this);
    const bool tagEncoded = TagEncoded;
    TError err;
    TSmartBuffer bytes;
    const bool encoded = source.Encode(err, bytes, true);
    source.TagEncoded = tagEncoded;
    if (!encoded)
        throw std::runtime_error("TXDR_Variant=XDR_Base& Encode Error #" + std::to_string(err.GetLastCode()));
    TXDR_Variant copy;
    if (!copy.Parse(err, bytes))
        throw std::runtime_error("TXDR_Variant=XDR_Base& Parse Error #" + std::to_string(err.GetLastCode()));
    // The parsed element is moved out before the scratch variant goes.
    return std::move(copy.Cur);
}

std::unique_ptr<TXDR_Base> TXDR_Base::Clone() const
{
    std::unique_ptr<TXDR_Base> copy = VM_Clone();
    // Clone also carries the source's TagEncoded over to the copy.
    copy->TagEncoded = TagEncoded;
    return copy;
}

bool TXDR_Base::Encode(TError& pErr, TSmartBuffer& pBuf, bool pWithTag)
{
    // Errors pushed by the body are counted, so a failure that pushed none still gets one generic
    // encode error below.
    const size_t errorsBefore = pErr.Items.size();
    bool result = false;
    // Set before the body is written, because a date-time's VM_Encode reads it to know whether a
    // tag byte precedes it in the buffer.
    TagEncoded = pWithTag;
    try {
        if (pWithTag)
            pBuf.Put_Byte(static_cast<unsigned char>(pvTag));
        result = VM_Encode(pErr, pBuf);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, OperationName(L"Encode"));
        return false;
    }
    if (!result && pErr.Items.size() == errorsBefore)
        pErr.Set_Encode(OperationName(L"Encode"), L"");
    return result;
}

bool TXDR_Base::Parse(TError& pErr, TSmartBuffer& pBuf, bool pWithTag)
{
    bool result = false;
    try {
        if (pWithTag) {
            if (!CheckLeft(pErr, pBuf, 1, L"Parse"))
                return false;
            // The tag byte is consumed even when it does not match.
            if (pBuf.Get_Byte() != static_cast<unsigned char>(pvTag))
                pErr.Set_Parse(L"Тэги не совпадают", OperationName(L"Parse"));
            else
                result = VM_Parse(pErr, pBuf);
        } else {
            result = VM_Parse(pErr, pBuf);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, OperationName(L"Parse"));
        result = false;
    }
    // Any failure empties the element, so a half-read value does not stay behind.
    if (!result)
        Clear();
    return result;
}

// noexcept, so it can run on failure paths such as Parse's without throwing again.
void TXDR_Base::Clear() noexcept
{
    try {
        VM_Clear();
    } catch (...) {
        // Clearing only releases memory and resets numbers; nothing here is worth reporting.
    }
}

// A failing conversion shows the exception's text in place of the value.
UnicodeString TXDR_Base::GetFrStr_Value() const
{
    try {
        return VM_GetFrStr_Value();
    } catch (const std::exception& e) {
        return Str_ConvertToString(e.what());
    }
}

AnsiString TXDR_Base::GetFrStr_ValueA() const
{
    try {
        return Str_ConvertToASCIIStr(VM_GetFrStr_Value());
    } catch (const std::exception& e) {
        return e.what();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// integers

bool TXDR_IntBase::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    // A tag with no integer width is reported as a coder error rather than written.
    const unsigned int width = IntWidth(pvTag);
    if (width == 0) {
        pErr.Set_CoderFool(OperationName(L"Encode"),
                           L"Tag = " + Str_ConvertToString(static_cast<int64_t>(pvTag)));
        return false;
    }
    // Writes width bytes from the one 64-bit storage that serves every width.
    pBuf.PutUInt64Size(Val.Unsigned, width, true);
    return true;
}

bool TXDR_IntBase::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    const unsigned int width = IntWidth(pvTag);
    if (width == 0) {
        pErr.Set_CoderFool(OperationName(L"Parse"), L"Tag = " + Str_ConvertToString(static_cast<int64_t>(pvTag)));
        return false;
    }
    // The body length comes from the tag, so an Int32 needs 4 bytes left and an Int64 needs 8.
    if (!CheckLeft(pErr, pBuf, width, L"Parse"))
        return false;
    // Signed tags use the signed reader and SetSVal. The rest, Enum and Bool included, use the
    // unsigned reader and SetUVal.
    if (IsSignedTag(pvTag))
        SetSVal(pBuf.GetSInt64Size(width, true));
    else
        SetUVal(pBuf.GetUInt64Size(width, true));
    return true;
}

UnicodeString TXDR_IntBase::VM_GetFrStr_Value() const
{
    // An enum is read unsigned but shown through the signed form; its value never exceeds 255.
    if (IsSignedTag(pvTag) || pvTag == ZRC_XDRT_Enum)
        return Str_ConvertToString(GetSVal());
    return Str_ConvertToString(GetUVal());
}

std::unique_ptr<TXDR_Base> TXDR_IntBase::VM_Clone() const
{
    auto copy = NewOfTag(*this);
    // The value storage is copied whole, whatever the width.
    copy->Val = Val;
    return copy;
}

UnicodeString TXDR_Bool::VM_GetFrStr_Value() const
{
    return GetValue() ? L"true" : L"false";
}

// ---------------------------------------------------------------------------------------------------------------
// floats

bool TXDR_FloatBase::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    // Float and Float32 both take the 4-byte form, narrowed so that 1e40 is written as infinity.
    // Float64 writes the double unchanged.
    if (pvTag == ZRC_XDRT_Float32 || pvTag == ZRC_XDRT_Float)
        return pBuf.Put_Float32(XDR_NarrowToFloat(Value), true);
    if (pvTag == ZRC_XDRT_Float64)
        return pBuf.Put_Float64(Value, true);
    pErr.Set_CoderFool(OperationName(L"Encode"), L"Unsupported tag");
    return false;
}

bool TXDR_FloatBase::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    const bool single = pvTag == ZRC_XDRT_Float32 || pvTag == ZRC_XDRT_Float;
    if (!single && pvTag != ZRC_XDRT_Float64) {
        pErr.Set_CoderFool(OperationName(L"Parse"), L"Unsupported tag");
        return false;
    }
    if (!CheckLeft(pErr, pBuf, single ? 4 : 8, L"Parse"))
        return false;
    // A 4-byte float widens to double exactly.
    Value = single ? static_cast<double>(pBuf.Get_Float32(true)) : pBuf.Get_Float64(true);
    return true;
}

UnicodeString TXDR_FloatBase::VM_GetFrStr_Value() const
{
    return Str_ConvertToString(Value, -1);
}

std::unique_ptr<TXDR_Base> TXDR_FloatBase::VM_Clone() const
{
    auto copy = NewOfTag(*this);
    copy->Value = Value;
    return copy;
}

// ---------------------------------------------------------------------------------------------------------------
// bit-string

bool TXDR_BitString::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    // Bits are packed eight to an octet, first bit in the top bit. {1,0,1} gives the count 3 and
    // then one octet 0xA0, the partial octet being written after the loop.
    if (!pBuf.XDR_PutSize(pErr, Value.size()))
        return false;
    unsigned char octet = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
        if (Value[i])
            octet |= static_cast<unsigned char>(0x80u >> (i % 8));
        if (i % 8 == 7) {
            pBuf.Put_Byte(octet);
            octet = 0;
        }
    }
    if (Value.size() % 8 != 0)
        pBuf.Put_Byte(octet);
    return true;
}

bool TXDR_BitString::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // Cleared first, so a failed read leaves no old bits.
    Value.clear();
    TXDR_Size count;
    if (!count.Parse(pErr, pBuf))
        return false;
    // The count is below 2^32, so the byte count cannot overflow 64 bits; check before allocating.
    const uint64_t octets = (count.Value + 7) / 8;
    // A count of 10 needs (10 + 7) / 8 = 2 octets.
    if (!CheckLeft(pErr, pBuf, static_cast<unsigned int>(octets), L"Parse"))
        return false;
    Value.resize(static_cast<size_t>(count.Value));
    unsigned char octet = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
        // A new octet is read at every eighth bit; the bits past the count in the last octet are
        // skipped.
        if (i % 8 == 0)
            octet = pBuf.Get_Byte();
        Value[i] = (octet & (0x80u >> (i % 8))) != 0;
    }
    return true;
}

std::unique_ptr<TXDR_Base> TXDR_BitString::VM_Clone() const
{
    // Made with make_unique, so the copy comes from the heap like the factory's.
    auto copy = std::make_unique<TXDR_BitString>();
    copy->Value = Value;
    return copy;
}

UnicodeString TXDR_BitString::VM_GetFrStr_Value() const
{
    UnicodeString text;
    // Room for each bit plus a space after each group of eight, as in 10100000 11 for ten bits.
    text.reserve(Value.size() + Value.size() / 8);
    for (size_t i = 0; i < Value.size(); ++i) {
        text += Value[i] ? L'1' : L'0';
        if (i % 8 == 7)
            text += L' ';
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// date-time kinds

void TXDR_DateTime::WriteBody(TSmartBuffer& pBuf) const
{
    // Date-time and date write the date part, date-time and time write the time part, and only
    // date-time adds deviation and status. That gives 12, 5 and 4 bytes, matching DateTimeWidth.
    if (pvTag != ZRC_XDRT_Time) {
        pBuf.Put_UInt16(Value.Year, true);
        pBuf.Put_Byte(Value.Month);
        pBuf.Put_Byte(Value.Day);
        pBuf.Put_Byte(Value.DayOfWeek);
    }
    if (pvTag != ZRC_XDRT_Date) {
        pBuf.Put_Byte(Value.Hours);
        pBuf.Put_Byte(Value.Minutes);
        pBuf.Put_Byte(Value.Seconds);
        pBuf.Put_Byte(HundredthsFromMs(Value.mSeconds));
    }
    if (pvTag == ZRC_XDRT_DateTime) {
        pBuf.Put_SInt16(Deviation, true);
        pBuf.Put_Byte(Status);
    }
}

// Reads exactly what WriteBody writes, so the caller must first check that DateTimeWidth bytes are
// left.
void TXDR_DateTime::ReadBody(TSmartBuffer& pBuf)
{
    if (pvTag != ZRC_XDRT_Time) {
        Value.Year = pBuf.Get_UInt16(true);
        Value.Month = pBuf.Get_Byte();
        Value.Day = pBuf.Get_Byte();
        Value.DayOfWeek = pBuf.Get_Byte();
    }
    if (pvTag != ZRC_XDRT_Date) {
        Value.Hours = pBuf.Get_Byte();
        Value.Minutes = pBuf.Get_Byte();
        Value.Seconds = pBuf.Get_Byte();
        Value.mSeconds = MsFromHundredths(pBuf.Get_Byte());
    }
    if (pvTag == ZRC_XDRT_DateTime) {
        Deviation = pBuf.Get_SInt16(true);
        Status = pBuf.Get_Byte();
    }
}

bool TXDR_DateTime::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    const unsigned int width = DateTimeWidth(pvTag);
    if (width == 0) {
        pErr.Set_CoderFool(OperationName(L"Encode"), L"Unsupported tag");
        return false;
    }
    // In this form the wire holds an octet-string tag, the width as a one-byte length, then the
    // body; a date gives the tag, 5, and five bytes.
    if (EncodeAsOctetString) {
        // The tag byte was written by Encode; on the wire this value is an ordinary octet-string.
        if (TagEncoded)
            pBuf.ReplaceLastByte(ZRC_XDRT_OctetString);
        pBuf.Put_Byte(static_cast<unsigned char>(width));
    }
    WriteBody(pBuf);
    return true;
}

bool TXDR_DateTime::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    const unsigned int width = DateTimeWidth(pvTag);
    if (width == 0) {
        pErr.Set_CoderFool(OperationName(L"Parse"), L"Unsupported tag");
        return false;
    }
    // The length read must equal the tag's width. A date-time accepts only 12, so a length of 5
    // for it fails.
    if (EncodeAsOctetString) {
        TXDR_Size length;
        if (!length.Parse(pErr, pBuf) || !CheckLeft(pErr, pBuf, static_cast<unsigned int>(length.Value), L"Parse"))
            return false;
        if (length.Value != width) {
            const wchar_t* what = pvTag == ZRC_XDRT_DateTime ? L"Bad size octetstring for datetime"
                                                             : L"Bad size octetstring for date";
            pErr.Set_Parse(what + Str_ConvertToString(static_cast<int64_t>(length.Value)), L"");
            return false;
        }
    } else if (!CheckLeft(pErr, pBuf, width, L"Parse")) {
        return false;
    }
    ReadBody(pBuf);
    return true;
}

std::unique_ptr<TXDR_Base> TXDR_DateTime::VM_Clone() const
{
    auto copy = NewOfTag(*this);
    // EncodeAsOctetString is copied too, so a clone writes in the same form as its source.
    copy->Value = Value;
    copy->Deviation = Deviation;
    copy->Status = Status;
    copy->EncodeAsOctetString = EncodeAsOctetString;
    return copy;
}

// EncodeAsOctetString stays, so a cleared value still writes in its form.
void TXDR_DateTime::VM_Clear()
{
    Value.Clear();
    Deviation = 0;
    Status = 0;
}

UnicodeString TXDR_DateTime::VM_GetFrStr_Value() const
{
    switch (pvTag) {
    case ZRC_XDRT_Date:
        return Value.GetFrStr_YYMMDD();
    case ZRC_XDRT_Time:
        return Value.GetFrStr_HHMMSS(true);
    case ZRC_XDRT_DateTime:
        return Value.GetFrStr_YYMMDDhhmmss(true) + L", UTC=" + Str_ConvertToString(static_cast<int64_t>(Deviation)) +
               L", Status=" + Str_ConvertToString(static_cast<uint64_t>(Status));
    default:
        return L"?";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// byte strings

void TXDR_OSBase::Assign(const std::string& pStr)
{
    // Each setter here empties the buffer first, so it ends up holding only the new value.
    pvVal.Clear();
    pvVal.Put_StrAnsi(pStr);
}

void TXDR_OSBase::DLMS_SetDateTime(TDateTime& pValue)
{
    pvVal.Clear();
    pvVal.DLMS_Put_DateTime(pValue);
}

void TXDR_OSBase::DLMS_SetTime(TDateTime& pValue)
{
    pvVal.Clear();
    pvVal.DLMS_Put_Time(pValue);
}

void TXDR_OSBase::DLMS_SetDate(TDateTime& pValue)
{
    pvVal.Clear();
    pvVal.DLMS_Put_Date(pValue);
}

bool TXDR_OSBase::DLMS_GetDateTime(TDateTime& pResult, unsigned int pCount) const
{
    // Read from a copy with its index at the start, so the read begins at the first byte without
    // touching pvVal in a const method.
    TSmartBuffer bytes(pvVal);
    bytes.SetIndex(0);
    return bytes.DLMS_GetDateTime(pResult, pCount);
}

bool TXDR_OSBase::DLMS_SetOBISUint64(uint64_t pValue)
{
    pvVal.Clear();
    // The value goes through DLMS_Put_Obis as a signed 64-bit number with the same bits.
    pvVal.DLMS_Put_Obis(static_cast<int64_t>(pValue));
    return true;
}

bool TXDR_OSBase::DLMS_GetOBISUint64(uint64_t& pResult, bool pNullLengthPossible) const
{
    pResult = 0;
    // An empty string is accepted only when the caller allows it, with the result 0. Any length
    // other than six fails.
    if (pvVal.empty())
        return pNullLengthPossible;
    if (pvVal.size() != 6)
        return false;
    TSmartBuffer bytes(pvVal);
    bytes.SetIndex(0);
    pResult = bytes.DLMS_Get_Obis();
    return true;
}

UnicodeString TXDR_OSBase::GetFrStr_HexStr() const
{
    return pvVal.GetAsHexString(10000);
}

AnsiString TXDR_OSBase::GetFrStr_HexStrA() const
{
    return Str_ConvertToASCIIStr(GetFrStr_HexStr());
}

AnsiString TXDR_OSBase::GetFrStr_AsAsciiStrA() const
{
    return pvVal.GetAsAsciiStr(4096);
}

UnicodeString TXDR_OSBase::GetFrStr_AsAsciiStr() const
{
    return Str_ConvertToString(GetFrStr_AsAsciiStrA());
}

bool TXDR_OSBase::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    // The length comes first, then the raw bytes.
    TXDR_Size length;
    length.Value = pvVal.size();
    if (!length.Encode(pErr, pBuf))
        return false;
    pBuf.Put_Buffer(pvVal);
    return true;
}

bool TXDR_OSBase::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    pvVal.Clear();
    TXDR_Size length;
    if (!length.Parse(pErr, pBuf))
        return false;
    const auto count = static_cast<unsigned int>(length.Value);
    // Checked before copying. A length of 300 with 100 bytes left fails with pvVal still empty.
    if (!CheckLeft(pErr, pBuf, count, L"Parse"))
        return false;
    return pBuf.Get_Bytes(pvVal, count);
}

std::unique_ptr<TXDR_Base> TXDR_OSBase::VM_Clone() const
{
    auto copy = NewOfTag(*this);
    copy->pvVal = pvVal;
    return copy;
}

UnicodeString TXDR_OSBase::VM_GetFrStr_Value() const
{
    // Shown as text when the bytes pass the ASCII test, otherwise as hex.
    if (pvVal.IsContains_ASCIIStr())
        return pvVal.GetAsAsciiStrW(0, true);
    return pvVal.GetAsHexString(4096);
}

std::string TXDR_VisibleString::GetValue() const
{
    // Every byte of the buffer is taken as text.
    return pvVal.GetAsAsciiStr(pvVal.GetSize());
}

void TXDR_VisibleString::SetValue(const std::string& pValue)
{
    pvVal.SetFromAsciiStr(pValue);
}

UnicodeString TXDR_VisibleString::VM_GetFrStr_Value() const
{
    return Str_ConvertToString(GetValue());
}

UnicodeString TXDR_UTF8String::GetValue() const
{
    UnicodeString text;
    // The UTF-8 bytes are decoded to a wide string. SetValue encodes the other way and replaces
    // the buffer.
    StrConvert_Utf8ToWStr(static_cast<const TByteVector&>(pvVal), text);
    return text;
}

void TXDR_UTF8String::SetValue(const UnicodeString& pValue)
{
    TByteVector bytes;
    StrConvert_WStrToUtf8(pValue, bytes, false);
    pvVal.Clear();
    pvVal.Put_Buffer(bytes, false);
}

UnicodeString TXDR_UTF8String::VM_GetFrStr_Value() const
{
    return GetValue();
}

// ---------------------------------------------------------------------------------------------------------------
// arrays and structures

TXDR_ArBase::~TXDR_ArBase()
{
    // Pooled children are handed back to their pool in batches rather than one delete each.
    FreeItems();
}

void TXDR_ArBase::FreeItems() noexcept
{
    // As a rule empty: every element below a tree freed whole is emptied on the way down.
    if (Items.empty())
        return;
    T_PoolTally tally;
    FreeElements(Items, tally);
}

template <class T>
T* TXDR_ArBase::Append()
{
    // Children added here come from the heap, not from a pool, so one tree may mix both; the free
    // tells them apart by the head.
    auto item = std::make_unique<T>();
    T* raw = item.get();
    Items.push_back(std::move(item));
    return raw;
}

TXDR_Base* TXDR_ArBase::AddItem(E_XDRTag pTag)
{
    // Null for a tag without a class, or when making or storing the element throws; the array is
    // left unchanged then.
    try {
        std::unique_ptr<TXDR_Base> item = XDR_CreateInstance(pTag);
        if (!item)
            return nullptr;
        Items.push_back(std::move(item));
        return Items.back().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

TXDR_SInt8* TXDR_ArBase::AddItemValue_Int8(int8_t pValue)
{
    auto* item = Append<TXDR_SInt8>();
    item->SetValue(pValue);
    return item;
}

TXDR_SInt16* TXDR_ArBase::AddItemValue_Int16(int16_t pValue)
{
    auto* item = Append<TXDR_SInt16>();
    item->SetValue(pValue);
    return item;
}

TXDR_SInt32* TXDR_ArBase::AddItemValue_Int32(int32_t pValue)
{
    auto* item = Append<TXDR_SInt32>();
    item->SetValue(pValue);
    return item;
}

TXDR_SInt64* TXDR_ArBase::AddItemValue_Int64(int64_t pValue)
{
    auto* item = Append<TXDR_SInt64>();
    item->SetValue(pValue);
    return item;
}

TXDR_UInt8* TXDR_ArBase::AddItemValue_UInt8(uint8_t pValue)
{
    auto* item = Append<TXDR_UInt8>();
    item->SetValue(pValue);
    return item;
}

TXDR_UInt16* TXDR_ArBase::AddItemValue_UInt16(uint16_t pValue)
{
    auto* item = Append<TXDR_UInt16>();
    item->SetValue(pValue);
    return item;
}

TXDR_UInt32* TXDR_ArBase::AddItemValue_UInt32(uint32_t pValue)
{
    auto* item = Append<TXDR_UInt32>();
    item->SetValue(pValue);
    return item;
}

TXDR_UInt64* TXDR_ArBase::AddItemValue_UInt64(uint64_t pValue)
{
    auto* item = Append<TXDR_UInt64>();
    item->SetValue(pValue);
    return item;
}

TXDR_Enum* TXDR_ArBase::AddItemValue_Enum(int8_t pValue)
{
    auto* item = Append<TXDR_Enum>();
    // The int8 bits are kept, so -1 is stored as 255.
    item->SetValue(static_cast<uint8_t>(pValue));
    return item;
}

TXDR_Bool* TXDR_ArBase::AddItemValue_Bool(bool pValue)
{
    auto* item = Append<TXDR_Bool>();
    item->SetValue(pValue);
    return item;
}

TXDR_Float32* TXDR_ArBase::AddItemValue_Float32(double pValue)
{
    auto* item = Append<TXDR_Float32>();
    // Narrowed at once, so 1e40 is stored as infinity.
    item->SetValue(XDR_NarrowToFloat(pValue));
    return item;
}

TXDR_Float64* TXDR_ArBase::AddItemValue_Float64(double pValue)
{
    auto* item = Append<TXDR_Float64>();
    item->SetValue(pValue);
    return item;
}

TXDR_NULL* TXDR_ArBase::AddItemValue_NULL()
{
    return Append<TXDR_NULL>();
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSAsDate(TDateTime& pValue)
{
    auto* item = Append<TXDR_OctetString>();
    item->DLMS_SetDate(pValue);
    return item;
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSAsTime(TDateTime& pValue)
{
    auto* item = Append<TXDR_OctetString>();
    item->DLMS_SetTime(pValue);
    return item;
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSAsDateTime(TDateTime& pValue)
{
    auto* item = Append<TXDR_OctetString>();
    item->DLMS_SetDateTime(pValue);
    return item;
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSAsObis(uint64_t pValue)
{
    auto* item = Append<TXDR_OctetString>();
    item->DLMS_SetOBISUint64(pValue);
    return item;
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSFromHexString(const UnicodeString& pHex)
{
    auto* item = Append<TXDR_OctetString>();
    item->Value.SetFromHexString(pHex);
    return item;
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSFromAnsiStr(const UnicodeString& pStr)
{
    return AddItemValue_OSFromAnsiStr(Str_ConvertToASCIIStr(pStr));
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSFromAnsiStr(const std::string& pStr)
{
    auto* item = Append<TXDR_OctetString>();
    item->Value.Put_StrAnsi(pStr);
    return item;
}

TXDR_OctetString* TXDR_ArBase::AddItemValue_OSFromBuffer(const void* pBuffer, uint32_t pPosition, uint32_t pSize)
{
    auto* item = Append<TXDR_OctetString>();
    // A null buffer still appends an element, as an empty octet string.
    if (pBuffer != nullptr)
        item->Value.Put_Buffer(static_cast<const unsigned char*>(pBuffer) + pPosition, pSize, false);
    return item;
}

TXDR_Base* TXDR_ArBase::GetItemOnIndex(unsigned int pIdx) const
{
    // Null for an index past the end.
    return pIdx < Items.size() ? Items[pIdx].get() : nullptr;
}

TXDR_Base* TXDR_ArBase::GetItemOnIndex(unsigned int pIdx, E_XDRTag pTagNeeded) const
{
    return GetItemOnIndex(pIdx, pTagNeeded, false);
}

TXDR_Base* TXDR_ArBase::GetItemOnIndex(unsigned int pIdx, E_XDRTag pTagNeeded, bool pNULLValuePossible) const
{
    TXDR_Base* item = GetItemOnIndex(pIdx);
    if (item == nullptr)
        return nullptr;
    // A NULL element passes only when the caller allows it. A wrong tag gives null and pushes no
    // error.
    if (item->GetTag() == pTagNeeded || (pNULLValuePossible && item->GetTag() == ZRC_XDRT_NULL))
        return item;
    return nullptr;
}

bool TXDR_ArBase::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    TXDR_Size count;
    // The count comes first, then each child with its own tag byte.
    count.Value = Items.size();
    if (!count.Encode(pErr, pBuf))
        return false;
    for (const auto& item : Items)
        if (!item->Encode(pErr, pBuf, true))
            return false;
    return true;
}

bool TXDR_ArBase::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // Only the outermost array opens a pool; nested ones are read by ParseItems with the same
    // pool, so the whole tree shares it. The parse hold is let go when this returns.
    const T_XdrParsePool parse;
    return ParseItems(pErr, pBuf, 1, parse.Pool());
}

bool TXDR_ArBase::ParseItems(TError& pErr, TSmartBuffer& pBuf, unsigned int pDepth, TXDR_NodePool& pPool)
{
    // The old children go first, so Items is left empty if the parse fails.
    FreeItems();
    // Each level recurses once; the cap keeps hostile input from exhausting the stack.
    if (pDepth > C_XDR_MaxNestingDepth) {
        pErr.Set_Parse(L"Превышена допустимая вложенность массивов и структур XDR",
                       L"Глубина > " + Str_ConvertToString(static_cast<uint64_t>(C_XDR_MaxNestingDepth)));
        return false;
    }
    TXDR_Size count;
    if (!count.Parse(pErr, pBuf)) {
        pErr.SetLastDetails(OperationName(L"Parse"));
        return false;
    }
    // Every element takes at least its tag byte: a count beyond the bytes left fails before any allocation.
    if (!CheckLeft(pErr, pBuf, static_cast<unsigned int>(count.Value), L"Parse"))
        return false;
    // A count of 1,000,000 with 50 bytes left has already failed above, so reserve asks for at
    // most one slot per byte left.
    std::vector<std::unique_ptr<TXDR_Base>> items;
    items.reserve(static_cast<size_t>(count.Value));
    // Children gather in a local vector and reach Items only on success. On failure that vector's
    // elements are deleted one by one, each giving one count back to the pool.
    for (uint64_t i = 0; i < count.Value; ++i) {
        if (!CheckLeft(pErr, pBuf, 1, L"Parse"))
            return false;
        const auto tag = static_cast<E_XDRTag>(pBuf.Get_Byte());
        // A tag without a class yields null and fails the whole parse.
        std::unique_ptr<TXDR_Base> item = NewElementOfTag(tag, &pPool);
        if (!item) {
            pErr.Set_InvalidData(L"Не смог создать элемент массива",
                                 L"Тэг=" + Str_ConvertToString(static_cast<int64_t>(tag)));
            return false;
        }
        bool ok = false;
        if (IsArrayTag(tag)) {
            // Nested arrays skip VM_Parse, so they share this pool and carry the depth on; their
            // tag byte was read just above.
            ok = static_cast<TXDR_ArBase&>(*item).ParseItems(pErr, pBuf, pDepth + 1, pPool);
        } else {
            // Inside arrays a date-time carries its raw body, without a length byte.
            if (IsDateTimeTag(tag))
                static_cast<TXDR_DateTime&>(*item).EncodeAsOctetString = false;
            // VM_Parse is called directly because the tag is already read. An exception rises to
            // TXDR_Base::Parse of the outermost element.
            ok = item->VM_Parse(pErr, pBuf);
        }
        if (!ok)
            return false;
        items.push_back(std::move(item));
    }
    Items = std::move(items);
    return true;
}

std::unique_ptr<TXDR_Base> TXDR_ArBase::VM_Clone() const
{
    auto copy = NewOfTag(*this);
    copy->Items.reserve(Items.size());
    // Each child goes through Clone, so the copy's children come from the heap, whatever pool the
    // source used.
    for (const auto& item : Items)
        copy->Items.push_back(item->Clone());
    return copy;
}

UnicodeString TXDR_ArBase::VM_GetFrStr_Value() const
{
    // The tag name followed by the child count in brackets, such as [3] for three children.
    return GetFrStr_TagName() + L"[" + Str_ConvertToString(static_cast<uint64_t>(Items.size())) + L"]";
}

// ---------------------------------------------------------------------------------------------------------------
// factory

std::unique_ptr<TXDR_Base> XDR_CreateInstance(E_XDRTag pTag)
{
    // A heap element, or null for a tag without a class.
    return NewElementOfTag(pTag, nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// TXDR_Variant

TXDR_Variant::TXDR_Variant(const TXDR_Variant& pSrc) : Cur(pSrc.Cur ? pSrc.Cur->Clone() : nullptr) {}

TXDR_Variant& TXDR_Variant::operator=(const TXDR_Variant& pSrc)
{
    // Goes through the pointer form, so the clone is taken before the old element goes.
    return *this = pSrc.Cur.get();
}

TXDR_Variant& TXDR_Variant::operator=(TXDR_Variant&& pSrc) noexcept
{
    if (this != &pSrc)
        Cur = std::move(pSrc.Cur);
    return *this;
}

TXDR_Variant& TXDR_Variant::operator=(TXDR_Base& pSrc)
{
    return *this = &pSrc;
}

TXDR_Variant& TXDR_Variant::operator=(TXDR_Base* pSrc)
{
    // The clone is complete before the old element goes, so the source may be the target or part of it.
    Cur = pSrc ? pSrc->Clone() : nullptr;
    return *this;
}

TXDR_Base* TXDR_Variant::SetTag(TError& pErr, E_XDRTag pTag)
{
    // An element of the same tag is kept with its content. Otherwise the old one is replaced by an
    // empty element, or by nothing with an error when the tag has no class.
    if (Cur && Cur->GetTag() == pTag)
        return Cur.get();
    Cur = XDR_CreateInstance(pTag);
    if (!Cur)
        pErr.Set_InvalidData(L"Не смог создать XDR объект с тэгом " + Str_ConvertToString(static_cast<int64_t>(pTag)),
                             L"");
    return Cur.get();
}

bool TXDR_Variant::CheckCur(TError& pErr) const
{
    if (Cur)
        return true;
    pErr.Set_NoData(L"XDR объект не установлен", L"");
    return false;
}

template <class T>
T* TXDR_Variant::SetTagEmpty()
{
    // An element already of class T is emptied in place. Otherwise a new one is made, and the
    // scratch error is dropped.
    if (T* held = As<T>()) {
        held->Clear();
        return held;
    }
    TError scratch;
    return static_cast<T*>(SetTag(scratch, T::Tag));
}

TXDR_Structure* TXDR_Variant::SetTag_Struct()
{
    return SetTagEmpty<TXDR_Structure>();
}

TXDR_OctetString* TXDR_Variant::SetTag_OctetString()
{
    return SetTagEmpty<TXDR_OctetString>();
}

TXDR_Array* TXDR_Variant::SetTag_Array()
{
    return SetTagEmpty<TXDR_Array>();
}

TXDR_SInt8* TXDR_Variant::SetTag_SInt8()
{
    return SetTagEmpty<TXDR_SInt8>();
}

bool TXDR_Variant::Parse(TError& pErr, TSmartBuffer& pBuf)
{
    try {
        // The first byte names the class to make.
        if (!pBuf.CheckLeft(pErr, 1, L"TXDR_Variant::Parse"))
            return false;
        const auto tag = static_cast<E_XDRTag>(pBuf.Get_Byte());
        if (SetTag(pErr, tag) == nullptr)
            return false;
        // A value read as 25, 26 or 27 is written back the same way.
        if (IsDateTimeTag(tag))
            static_cast<TXDR_DateTime&>(*Cur).EncodeAsOctetString = false;
        // Parsed without a tag, since the tag byte is already consumed.
        if (Cur->Parse(pErr, pBuf, false))
            return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TXDR_Variant::Parse");
    }
    // A failure or exception ends here, so a variant that failed to read holds nothing.
    Reset();
    return false;
}

bool TXDR_Variant::Encode(TError& pErr, TSmartBuffer& pBuf) const
{
    if (!Cur) {
        pErr.Set_NoData(L"Нет объекта XDR для помещения в буфер", L"");
        return false;
    }
    try {
        // Always written with the tag byte, so the output can be read back by Parse.
        return Cur->Encode(pErr, pBuf, true);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TXDR_Variant::Encode");
        return false;
    }
}

UnicodeString TXDR_Variant::GetFrStr_Value() const
{
    return Cur ? Cur->GetFrStr_Value() : UnicodeString();
}

UnicodeString TXDR_Variant::GetFrStr_Type() const
{
    // <No XDR> when the variant is empty.
    return Cur ? Cur->GetFrStr_TagName() : UnicodeString(L"<No XDR>");
}

UnicodeString TXDR_Variant::GetFrStr_TypeAndValue() const
{
    return GetFrStr_Type() + L" " + GetFrStr_Value();
}

UnicodeString TXDR_Variant::GetFrStr_ValueAsAscii() const
{
    // Octet strings show their bytes as ASCII; other kinds show their usual value text.
    if (const TXDR_OctetString* os = OctetString())
        return os->GetFrStr_AsAsciiStr();
    return GetFrStr_Value();
}

AnsiString TXDR_Variant::GetFrStr_AsAsciiStrA() const
{
    if (const TXDR_OctetString* os = OctetString())
        return os->GetFrStr_AsAsciiStrA();
    return Cur ? Cur->GetFrStr_ValueA() : AnsiString();
}

bool TXDR_Variant::GetAsAnySInt(TError& pErr, int64_t& pResult) const
{
    uint64_t value = 0;
    // Reads the same stored 64 bits through the unsigned view and casts them.
    if (!GetAsAnyUInt(pErr, value))
        return false;
    pResult = static_cast<int64_t>(value);
    return true;
}

bool TXDR_Variant::GetAsAnyUInt(TError& pErr, uint64_t& pResult) const
{
    if (!CheckCur(pErr))
        return false;
    if (!IsIntTag(GetTag())) {
        pErr.Set_Convert(L"Тип XDR не целочесисленный", GetFrStr_Type());
        return false;
    }
    pResult = static_cast<const TXDR_IntBase&>(*Cur).GetUVal();
    return true;
}

bool TXDR_Variant::GetAsBool(TError& pErr, bool& pResult) const
{
    if (!CheckCur(pErr))
        return false;
    // Bool and every integer kind are accepted, and any nonzero value is true.
    if (GetTag() != ZRC_XDRT_Bool && !IsIntTag(GetTag())) {
        pErr.Set_Convert(L"Тип XDR не логического типа", GetFrStr_Type());
        return false;
    }
    pResult = static_cast<const TXDR_IntBase&>(*Cur).GetUVal() != 0;
    return true;
}

bool TXDR_Variant::GetAsAnyFloat(TError& pErr, double& pResult) const
{
    if (!CheckCur(pErr))
        return false;
    if (IsFloatTag(GetTag())) {
        pResult = static_cast<const TXDR_FloatBase&>(*Cur).Value;
        return true;
    }
    if (IsIntTag(GetTag())) {
        // A 64-bit unsigned value above 2^63 must not come out negative.
        const auto& number = static_cast<const TXDR_IntBase&>(*Cur);
        pResult = GetTag() == ZRC_XDRT_UInt64 ? static_cast<double>(number.GetUVal())
                                              : static_cast<double>(number.GetSVal());
        return true;
    }
    pErr.Set_Convert(L"Тип XDR не целочесисленный", GetFrStr_Type());
    return false;
}

bool TXDR_Variant::GetAsAnyString(TError& pErr, UnicodeString& pResult) const
{
    if (!CheckCur(pErr))
        return false;
    switch (GetTag()) {
    case ZRC_XDRT_OctetString:
    case ZRC_XDRT_VisibleString:
        pResult = Str_ConvertToString(static_cast<const TXDR_OSBase&>(*Cur).GetRAW()->GetAsAsciiStr(0x7FFFFFFF));
        return true;
    case ZRC_XDRT_UTF8:
        pResult = static_cast<const TXDR_UTF8String&>(*Cur).GetValue();
        return true;
    default:
        pErr.Set_Convert(L"Тип XDR не строковый", GetFrStr_Type());
        return false;
    }
}

bool TXDR_Variant::GetAsAnyDateTime(TError& pErr, TDateTime& pResult, bool) const
{
    // Date-time kinds copy their value, and an octet string is decoded as a DLMS date-time. On a
    // failed decode the result is cleared and the first bytes go into the error as hex.
    if (IsDateTimeTag(GetTag())) {
        pResult = static_cast<const TXDR_DateTime&>(*Cur).Value;
        return true;
    }
    if (const TXDR_OctetString* os = OctetString()) {
        TDateTime value;
        if (os->DLMS_GetDateTime(value, 0)) {
            pResult = value;
            return true;
        }
        pResult.Clear();
        pErr.Set_Convert(L"Не смог преобразовать OctetString  в тип времени/даты", os->Value.GetAsHexString(40));
        return false;
    }
    pErr.Set_Convert(L"Не смог преобразовать XDR в тип времени/даты", GetFrStr_Type());
    return false;
}

bool TXDR_Variant::SetFrom_SInt(TError& pErr, int64_t pValue)
{
    const E_XDRTag tag = GetTag();
    // Bool takes nonzero as true, integer kinds store the value through SetSVal, and float kinds
    // convert it to double. Any other kind fails with an error.
    if (tag == ZRC_XDRT_Bool) {
        Bool()->SetValue(pValue != 0);
        return true;
    }
    if (IsIntTag(tag)) {
        static_cast<TXDR_IntBase&>(*Cur).SetSVal(pValue);
        return true;
    }
    if (IsFloatTag(tag)) {
        static_cast<TXDR_FloatBase&>(*Cur).Value = static_cast<double>(pValue);
        return true;
    }
    pErr.Set_InvalidData(L"Не смог преобразовать Int в XDR", L"XDR type: " + GetFrStr_Type());
    return false;
}

bool TXDR_Variant::IsData_IntVal() const
{
    return IsIntTag(GetTag());
}

bool TXDR_Variant::IsData_FloatVal() const
{
    // Integers count as real values too.
    return IsIntTag(GetTag()) || IsFloatTag(GetTag());
}

bool TXDR_Variant::IsData_DateTime() const
{
    if (IsDateTimeTag(GetTag()))
        return true;
    // An octet string counts when its bytes carry DLMS date-time traits; the value is not decoded
    // here.
    if (const TXDR_OctetString* os = OctetString()) {
        TSmartBuffer bytes(*os->GetRAW());
        return bytes.DLMS_IsDateTimeTraits();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// type checks and item readers

bool XDR_SetError_TypeNeeded(TError& pErr, E_XDRTag pTag)
{
    // Always false, so a reader can return the call directly.
    pErr.Set_Parse(L"", C_TypeNeeded + GetName_E_XDRTag(pTag));
    return false;
}

bool XDR_CheckTypeFor_Type(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, E_XDRTag pType,
                           bool pNullPossible)
{
    // A null element fails like a wrong tag, and NULL passes only when pNullPossible is set.
    if (pXDR != nullptr && (pXDR->GetTag() == pType || (pNullPossible && pXDR->GetTag() == ZRC_XDRT_NULL)))
        return true;
    pErr.Set_Parse(pErrMes.Str(), C_TypeNeeded + GetName_E_XDRTag(pType));
    return false;
}

bool XDR_CheckTypeFor_Array(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_Array, pNullPossible);
}

bool XDR_CheckTypeFor_Struct(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_Structure, pNullPossible);
}

bool XDR_CheckTypeFor_OctetString(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_OctetString, pNullPossible);
}

bool XDR_CheckTypeFor_Int8(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_Int8, pNullPossible);
}

bool XDR_CheckTypeFor_Int16(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_Int16, pNullPossible);
}

bool XDR_CheckTypeFor_Int32(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_Int32, pNullPossible);
}

bool XDR_CheckTypeFor_Int64(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_Int64, pNullPossible);
}

bool XDR_CheckTypeFor_UInt8(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_UInt8, pNullPossible);
}

bool XDR_CheckTypeFor_UInt16(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_UInt16, pNullPossible);
}

bool XDR_CheckTypeFor_UInt32(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_UInt32, pNullPossible);
}

bool XDR_CheckTypeFor_UInt64(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_UInt64, pNullPossible);
}

bool XDR_CheckTypeFor_Enum(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible)
{
    return XDR_CheckTypeFor_Type(pErr, pXDR, pErrMes, ZRC_XDRT_Enum, pNullPossible);
}

namespace {

// The element at pIdx as class T, or null after pushing the type-needed error.
template <class T>
T* ItemOf(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx)
{
    // An index past the end gives null, which fails the check with the same type-needed error.
    TXDR_Base* item = pArr.GetItemOnIndex(pIdx);
    if (!XDR_CheckTypeFor_Type(pErr, item, L"", T::Tag, false))
        return nullptr;
    return static_cast<T*>(item);
}

template <class T, typename TResult>
bool GetItemValue(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TResult& pResult)
{
    T* item = ItemOf<T>(pErr, pArr, pIdx);
    if (item == nullptr)
        return false;
    pResult = item->GetValue();
    return true;
}

bool GetItemDateKind(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult,
                     bool pOctetStringPossible, E_XDRTag pKind)
{
    // Errors already present are counted, so only the ones this call pushes can be removed.
    const size_t errorsBefore = pErr.Items.size();
    TXDR_Base* item = pArr.GetItemOnIndex(pIdx);
    if (XDR_CheckTypeFor_Type(pErr, item, L"", pKind, false)) {
        pResult = static_cast<const TXDR_DateTime&>(*item).Value;
        return true;
    }
    if (!pOctetStringPossible)
        return false;
    // Only our own type-needed item goes; what the caller had stays.
    pErr.Items.erase(pErr.Items.begin() + static_cast<std::ptrdiff_t>(errorsBefore), pErr.Items.end());
    // This second check pushes its own type-needed error when the element is not an octet string
    // either.
    if (!XDR_CheckTypeFor_OctetString(pErr, item, L"", false))
        return false;
    const TSmartBuffer& bytes = *static_cast<const TXDR_OctetString&>(*item).GetRAW();
    const unsigned int width = DateTimeWidth(pKind);
    TDateTime value;
    // Only the first width bytes are decoded, such as 5 of a 12-byte string for a date. A shorter
    // string, or one the decoder rejects, leaves every field of the result 'any' and still returns
    // true.
    if (bytes.GetSize() >= width) {
        TSmartBuffer head;
        head.AddBuf(&bytes, 0, width);
        if (head.DLMS_GetDateTime(value, width)) {
            pResult = value;
            return true;
        }
    }
    pResult.SetAllAny();
    return true;
}

} // namespace

bool XDR_GetItem_SInt8(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int8_t& pResult)
{
    return GetItemValue<TXDR_SInt8>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_SInt16(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int16_t& pResult)
{
    return GetItemValue<TXDR_SInt16>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_SInt32(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int32_t& pResult)
{
    return GetItemValue<TXDR_SInt32>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_SInt64(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int64_t& pResult)
{
    return GetItemValue<TXDR_SInt64>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_UInt8(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint8_t& pResult)
{
    return GetItemValue<TXDR_UInt8>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_UInt16(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint16_t& pResult)
{
    return GetItemValue<TXDR_UInt16>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_UInt32(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint32_t& pResult)
{
    return GetItemValue<TXDR_UInt32>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_UInt64(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint64_t& pResult)
{
    return GetItemValue<TXDR_UInt64>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_Enum(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint8_t& pResult)
{
    return GetItemValue<TXDR_Enum>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_Bool(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, bool& pResult)
{
    return GetItemValue<TXDR_Bool>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_Float32(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, double& pResult)
{
    return GetItemValue<TXDR_Float32>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_Float64(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, double& pResult)
{
    return GetItemValue<TXDR_Float64>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_BitString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, std::vector<bool>& pResult)
{
    const TXDR_BitString* item = ItemOf<TXDR_BitString>(pErr, pArr, pIdx);
    if (item == nullptr)
        return false;
    pResult = item->Value;
    return true;
}

bool XDR_GetItem_OctetString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, std::vector<uint8_t>& pResult)
{
    const TXDR_OctetString* item = ItemOf<TXDR_OctetString>(pErr, pArr, pIdx);
    if (item == nullptr)
        return false;
    pResult.assign(item->Value.begin(), item->Value.end());
    return true;
}

bool XDR_GetItem_VisibleString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, std::string& pResult)
{
    const TXDR_VisibleString* item = ItemOf<TXDR_VisibleString>(pErr, pArr, pIdx);
    if (item == nullptr)
        return false;
    // The ANSI form of the element's display text.
    pResult = item->GetFrStr_ValueA();
    return true;
}

bool XDR_GetItem_VisibleString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, UnicodeString& pResult)
{
    const TXDR_VisibleString* item = ItemOf<TXDR_VisibleString>(pErr, pArr, pIdx);
    if (item == nullptr)
        return false;
    pResult = item->GetFrStr_Value();
    return true;
}

bool XDR_GetItem_UTF8(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, UnicodeString& pResult)
{
    // The element's GetValue decodes its UTF-8 bytes.
    return GetItemValue<TXDR_UTF8String>(pErr, pArr, pIdx, pResult);
}

bool XDR_GetItem_DateTime(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult,
                          bool pOctetStringPossible)
{
    return GetItemDateKind(pErr, pArr, pIdx, pResult, pOctetStringPossible, ZRC_XDRT_DateTime);
}

bool XDR_GetItem_Date(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult,
                      bool pOctetStringPossible)
{
    return GetItemDateKind(pErr, pArr, pIdx, pResult, pOctetStringPossible, ZRC_XDRT_Date);
}

bool XDR_GetItem_Time(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult,
                      bool pOctetStringPossible)
{
    return GetItemDateKind(pErr, pArr, pIdx, pResult, pOctetStringPossible, ZRC_XDRT_Time);
}

bool XDR_GetItem_AnyDate(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult)
{
    // Octet strings are accepted for a date as well.
    return XDR_GetItem_Date(pErr, pArr, pIdx, pResult, true);
}

bool XDR_GetItem_AnyTime(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult)
{
    return XDR_GetItem_Time(pErr, pArr, pIdx, pResult, true);
}

bool XDR_GetItem_Obis(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint64_t& pResult)
{
    const TXDR_Base* item = pArr.GetItemOnIndex(pIdx, ZRC_XDRT_OctetString);
    // Needs at least 6 bytes and reads only the first 6, so a longer string succeeds with its tail
    // ignored. A missing element, a wrong tag or a short string all give the type-needed error.
    if (item == nullptr || static_cast<const TXDR_OctetString&>(*item).GetRAW()->GetSize() < 6)
        return XDR_SetError_TypeNeeded(pErr, ZRC_XDRT_OctetString);
    TSmartBuffer head;
    head.AddBuf(static_cast<const TXDR_OctetString&>(*item).GetRAW(), 0, 6);
    pResult = head.DLMS_Get_Obis();
    return true;
}

bool XDR_GetItem_AnyInt(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int64_t& pResult)
{
    // A missing index and a non-integer tag get different parse errors.
    const TXDR_Base* item = pArr.GetItemOnIndex(pIdx);
    if (item == nullptr) {
        pErr.Set_Parse(L"Не смог преобразовать NULL в целочисленное значение", L"");
        return false;
    }
    if (!IsIntTag(item->GetTag())) {
        pErr.Set_Parse(L"XDR: ожидался целочисленный тип", L"");
        return false;
    }
    // Read through the signed view for every integer kind.
    pResult = static_cast<const TXDR_IntBase&>(*item).GetSVal();
    return true;
}

TXDR_Structure* XDR_GetItem_Structure(TXDR_ArBase& pArr, unsigned int pIdx)
{
    // Null for a missing index or another tag, with no error pushed.
    return static_cast<TXDR_Structure*>(pArr.GetItemOnIndex(pIdx, ZRC_XDRT_Structure));
}

TXDR_Array* XDR_GetItem_Array(TXDR_ArBase& pArr, unsigned int pIdx)
{
    return static_cast<TXDR_Array*>(pArr.GetItemOnIndex(pIdx, ZRC_XDRT_Array));
}

} // namespace Korvel::System

#pragma once

// The test meter's DLMS side (IEC 62056-5-3, logical-name referencing) on top of its HDLC side: the
// association (AARQ/AARE with none, LLS, HLS-2 and HLS-5, where it checks the client's answer and gives its
// own, RLRQ/RLRE), an object table (class, logical name, attribute → A-XDR value, with read and write rights
// per client address), methods, and Get, Set and Action with block transfer at a maximum PDU that the test
// sets. Its codec and its ciphers (OpenSSL directly) are its own, written apart from the library's.
//
// Adding an object is one line:
//     meter.AddObject(8, "0.0.1.0.0.255", 2, T_AxdrWriter().OctetString(clock).Bytes());
//     meter.AddObject(1, "0.0.96.1.0.255", 2, value, {{C_DlmsAnyone}, {48}}); // read by all, written by 48
//
// Set the behaviour and the tables before the meter serves; the readers may be called from any thread.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "test_dlms_profile.h"
#include "test_hdlc_meter.h"

namespace Korvel::Test {

// The authentication mechanism of a client, by its number in the mechanism name.
enum class E_DlmsAuth : uint8_t { None = 0, LLS = 1, HLS_AES = 2, HLS_GMAC = 5 };

// The action APDU tags and the interface classes the meter and the objects built on it both use.
constexpr uint8_t C_Tag_ActionRequest = 0xC3;
constexpr uint8_t C_Tag_ActionResponse = 0xC7;
constexpr uint16_t C_Class_Data = 1;
constexpr uint16_t C_Class_AssociationLN = 15;

// In a list of client addresses: every client.
constexpr uint32_t C_DlmsAnyone = 0;

struct S_DlmsAccess {
    std::vector<uint32_t> ReadBy{C_DlmsAnyone};
    std::vector<uint32_t> WriteBy;
};

// What a successful call of a method does to an attribute of the method's own object: it takes this value.
struct S_DlmsEffect {
    uint8_t Attribute = 0;
    TByteVector Value;
};

// ---- the meter's codec pieces, for its golden-byte tests ----

// The fields of an AARQ the meter reads.
struct S_TestAarq {
    uint8_t Context = 0;
    TByteVector CalledTitle;
    TByteVector CallingTitle;
    bool AuthRequired = false;
    std::optional<uint8_t> Mechanism;
    TByteVector AuthValue;
    uint8_t DlmsVersion = 0;
    std::array<uint8_t, 3> Conformance{};
    uint16_t ClientMaxPdu = 0;
};
// False for anything that is not a well-formed AARQ.
bool TestDlms_ReadAarq(const TByteVector& pApdu, S_TestAarq& pResult);

struct S_TestAare {
    uint8_t Context = 1;
    uint8_t Result = 0;
    uint8_t Diagnostic = 0;
    TByteVector RespondingTitle;
    bool AuthRequired = false;
    std::optional<uint8_t> Mechanism;
    TByteVector Challenge;
    std::array<uint8_t, 3> Conformance{0x00, 0x10, 0x1D};
    uint16_t MaxPdu = 0x00EF;
};
TByteVector TestDlms_Aare(const S_TestAare& pAare);

// AES-128 (ECB) of the text zero-padded to whole blocks, under the key zero-padded or cut to 16 bytes.
TByteVector TestDlms_Aes128(const TByteVector& pKey, const TByteVector& pText);
// The HLS-GMAC answer: 0x10, the counter (4 bytes) and the first 12 bytes of the GMAC of
// 0x10 | authentication key | challenge under the block key, with the system title and the counter as IV.
TByteVector TestDlms_GmacAnswer(const TByteVector& pBlockKey, const TByteVector& pAuthKey, const TByteVector& pTitle,
                                uint32_t pCounter, const TByteVector& pChallenge);

class T_DlmsTestMeter : public T_HdlcTestMeter {
public:
    enum class E_BlockFault {
        None,
        RepeatBlock, // the second block of a Get answer carries the first block's number again
        SkipBlock,   // the second block of a Get answer is numbered 3
    };
    enum class E_ServerProof {
        Right,
        Wrong, // the meter's answer to the client challenge is made with a wrong secret
        None,  // the meter accepts the client's answer and returns none of its own
    };

    struct S_DlmsBehaviour {
        // The meter's max receive PDU size, given in the AARE; its own answers in blocks fill PDUs of this
        // size too.
        uint16_t MaxPdu = 1024;
        TByteVector SystemTitle{'Z', 'R', 'C', 0x00, 0x00, 0x00, 0x00, 0x2A};
        std::array<uint8_t, 3> Conformance{0x00, 0x10, 0x1D};
        // The mechanism the AARE names instead of the client's own.
        std::optional<uint8_t> AareMechanism;
        E_ServerProof ServerProof = E_ServerProof::Right;
        E_BlockFault GetBlockFault = E_BlockFault::None;
        // The meter's first invocation counter of HLS-GMAC.
        uint32_t ServerCounter = 100;
        // A device that knows no secret: its AARE carries the client's own challenge (and its own system
        // title as the meter's), and it returns the client's reply as its proof without checking it.
        bool ReflectChallenge = false;
        // Every Get is answered with this PDU (an exception-response, a confirmed-service-error); empty: none.
        TByteVector GetRefusal;
        // A Get whose answer goes in blocks gets only empty blocks that are never the last.
        bool EmptyBlocks = false;
        // The AARE's block is the client's proposal ANDed with the meter's own, and a Get or Set outside it
        // is refused with an exception-response.
        bool StrictConformance = false;
        // An Action-Response-Normal without return data ends right after its result, without the byte that
        // says no data follows, as some servers of other makes answer.
        bool ActionResultOnly = false;
        // A client's wrong answer to the meter's challenge is not refused: the action succeeds with no proof
        // of the meter's own and the association stays unauthenticated, as servers of other makes answer a
        // wrong password.
        bool SilentOnWrongReply = false;
    };

    void SetDlmsBehaviour(const S_DlmsBehaviour& pBehaviour);
    // A client that may associate from HDLC address pAddress: its mechanism, its LLS password or HLS
    // (authentication) key, and for HLS-5 the block cipher key.
    void AddClient(uint32_t pAddress, E_DlmsAuth pAuth, TByteVector pSecret = {}, TByteVector pBlockKey = {});
    void AddObject(uint16_t pClassId, const std::string& pObis, uint8_t pAttribute, TByteVector pValue,
                   S_DlmsAccess pAccess = {});
    // A method returning pReturn (A-XDR data; empty: none), callable by pCallers, changing its object's
    // attributes as pEffects say (a relay's disconnect turns its output state off).
    void AddMethod(uint16_t pClassId, const std::string& pObis, uint8_t pMethod, TByteVector pReturn,
                   std::vector<uint32_t> pCallers = {C_DlmsAnyone}, std::vector<S_DlmsEffect> pEffects = {});

    // A profile generic object (class 7): its capture objects (attribute 3) and capture period (4), both
    // written by pAccess.WriteBy, its buffer (2), which the meter filters by the client's access selection
    // itself, its sort method (5, FIFO) and object (6, none), and its entries in use (7) and entries (8). A
    // reset (method 1, called by pAccess.WriteBy) empties the buffer.
    void AddProfile(const std::string& pObis, T_TestProfile pProfile, S_DlmsAccess pAccess = {});
    // The rows the profile's buffer holds now.
    std::size_t ProfileRows(const std::string& pObis) const;
    // The access selection of every Get of the attribute, in order: the selector byte and its parameters as
    // they came, empty for a Get without one.
    std::vector<TByteVector> Selections(uint16_t pClassId, const std::string& pObis, uint8_t pAttribute) const;

    // The attribute's value now (what a Set left); empty when there is no such attribute.
    TByteVector Value(uint16_t pClassId, const std::string& pObis, uint8_t pAttribute) const;
    // How often the attribute was asked for by a Get, alone or in a list, whatever the answer.
    std::size_t Reads(uint16_t pClassId, const std::string& pObis, uint8_t pAttribute) const;
    // The parameters of every call of the method, in order (empty for a call without parameters).
    std::vector<TByteVector> Calls(uint16_t pClassId, const std::string& pObis, uint8_t pMethod) const;
    // The invocation counters of the client's HLS-GMAC answers, in order.
    std::vector<uint32_t> ClientCounters() const;
    // Requests longer than the meter's maximum PDU.
    std::size_t OversizedRequests() const;
    // The descriptors of every Get-with-list, one list per request, in order; each written as the exchange
    // record writes a descriptor ("20 0.0.13.0.0.255 2").
    std::vector<std::vector<std::string>> ListGets() const;

protected:
    bool VM_OnApdu(const TByteVector& pRequest, TByteVector& pAnswer) override;
    std::string VM_DescribeApdu(const TByteVector& pRequest) const override;
    void VM_OnLinkReset() override;

private:
    using T_Obis = std::array<uint8_t, 6>;
    using T_Key = std::tuple<uint16_t, T_Obis, uint8_t>;

    struct S_Client {
        E_DlmsAuth Auth = E_DlmsAuth::None;
        TByteVector Secret;
        TByteVector BlockKey;
    };
    struct S_Object {
        TByteVector Value;
        S_DlmsAccess Access;
    };
    struct S_Method {
        TByteVector Return;
        std::vector<uint32_t> Callers;
        std::vector<S_DlmsEffect> Effects;
        std::vector<TByteVector> Calls;
    };
    struct S_Association {
        bool Open = false;
        bool HlsPending = false;
        uint32_t Client = 0;
        S_Client Rights;
        TByteVector ClientTitle;
        TByteVector ClientChallenge;
        TByteVector ServerChallenge;
        std::array<uint8_t, 3> Conformance{};
    };
    // An answer going out in blocks.
    struct S_Outgoing {
        std::vector<TByteVector> Blocks;
        std::size_t Next = 0;
        bool IsAction = false;
    };
    // A Set coming in blocks.
    struct S_Incoming {
        bool Active = false;
        T_Key Key{};
        uint32_t Number = 0;
        TByteVector Data;
    };

    mutable std::mutex pvDlmsMutex;
    S_DlmsBehaviour pvDlms;
    std::map<uint32_t, S_Client> pvClients;
    std::map<T_Key, S_Object> pvObjects;
    std::map<T_Key, S_Method> pvMethods;
    std::map<T_Key, std::size_t> pvReads;
    // By the key of their buffer attribute.
    std::map<T_Key, T_TestProfile> pvProfiles;
    std::map<T_Key, std::vector<TByteVector>> pvSelections;
    std::vector<uint32_t> pvClientCounters;
    std::size_t pvOversized = 0;
    std::vector<std::vector<std::string>> pvListGets;
    uint32_t pvServerCounter = 0;
    S_Association pvAssoc;
    S_Outgoing pvOut;
    S_Incoming pvIn;

    static T_Key Key(uint16_t pClassId, const std::string& pObis, uint8_t pNumber);
    // Callers hold pvDlmsMutex.
    TByteVector OnAarq(const TByteVector& pRequest);
    TByteVector OnGet(const TByteVector& pRequest);
    TByteVector OnSet(const TByteVector& pRequest);
    TByteVector OnAction(const TByteVector& pRequest);
    TByteVector OnReplyToHls(const TByteVector& pParams);
    // An Action-Response-Normal with the result and no return data, in the meter's chosen shape.
    TByteVector ActionResult(uint8_t pIap, uint8_t pResult) const;
    // The exception-response to a service outside the negotiated block, or empty when it is inside.
    TByteVector OutsideConformance(uint8_t pTag) const;
    bool CanRead(const S_Object& pObject) const;
    bool CanWrite(const S_Object& pObject) const;
    bool Authenticated() const { return pvAssoc.Open && !pvAssoc.HlsPending; }
    // The Get-Data-Result of an attribute: 0 and the data, or 1 and the refusal.
    TByteVector GetResult(const T_Key& pKey, const TByteVector& pSelection);
    // A written attribute's new value.
    void Store(const T_Key& pKey, TByteVector pValue);
    // pApdu as it goes out, or its first block when it is longer than the maximum PDU.
    TByteVector FitOrBlocks(TByteVector pApdu, const TByteVector& pRaw, bool pIsAction);
    TByteVector NextBlock(uint32_t pAsked, bool pIsAction);
};

} // namespace Korvel::Test

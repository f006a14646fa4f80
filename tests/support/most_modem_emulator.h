#pragma once

// A MOST modem in its server mode, as the MOST session meets one over TCP. A connection starts in
// transparent mode: the switch FF FF FF FF FF FF 00 00 00 00 is answered by an InitSession, the text "BUSY"
// or a PDU of no known kind. The long HoldSession is then checked (index and verification bytes) and
// answered, and every server command is answered from the modem's objects, each found by its position in
// the modem's object list. Switches make it slow, split or join its answers, send a size byte 0, refuse a
// record (or only its writes) with a result code, lack an object, answer with the wrong PDU or fall silent.
// Every request is recorded, the switch first.
//
// Its PDUs come from its own small encoder below, never from the code under test; the verification bytes
// come from ZRF_MOST_CalcVerification, the one rule both sides of the wire must share.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fd_channel.h"
#include "tcp_peer.h"

namespace Korvel::Test {

class T_MostModemEmulator {
public:
    // The object names of the protocol that the emulator holds (their values are the protocol's).
    enum E_Object : uint8_t {
        C_Obj_List = 0,
        C_Obj_BaseHost = 2,
        C_Obj_UserHost = 3,
        C_Obj_Settings = 4,
        C_Obj_Serial = 6,
        C_Obj_Constants = 10,
        C_Obj_Status = 13,
        C_Obj_Server = 14,
        C_Obj_Idents = 15,
        C_Obj_Prefer = 16,
    };

    enum E_SwitchAnswer { C_SA_InitSession, C_SA_Busy, C_SA_Garbage };

    // One entry of the object list: the object's name and its highest record index. Its position in the
    // list is its number.
    struct S_Object {
        E_Object Name;
        uint8_t MaxIndex;
    };

    struct S_Settings {
        E_SwitchAnswer SwitchAnswer = C_SA_InitSession;

        // ---- the InitSession ----
        uint8_t Version = 1;
        std::string FWName = "MS2.1";
        // 2: SPODES HDLC.
        uint8_t Protocol = 2;
        std::string IMEI = "861234567890123";
        uint8_t VerIdx = 0x5A;
        // -1: the informer byte is left out.
        int Informer = 0x0A;

        // ---- the objects ----
        std::vector<S_Object> Objects;
        // Nine bytes; the last is the protocol edition.
        TByteVector Constants;
        // Eleven bytes each, in wire order.
        TByteVector Settings;
        TByteVector SettingsDef;
        TByteVector SettingsMin;
        TByteVector SettingsMax;
        // Server records as they go on the wire.
        TByteVector BaseHost;
        std::map<uint8_t, TByteVector> UserHosts;
        // The model of a server record: address flags, longest name.
        TByteVector HostModel;
        TByteVector Status;
        uint8_t ServerCfg = 1;
        uint16_t DefaultPort = 4059;
        uint16_t Port = 5001;
        TByteVector Idents;
        uint8_t Prefer = 2;
        uint32_t Serial = 123456;

        // ---- switches ----
        // A pause before every answer.
        TMs Delay{0};
        // Every answer in two writes with a pause between.
        bool SplitAnswers = false;
        // Every answer one byte at a time, each after this pause; 0: at once.
        TMs BytePause{0};
        // The InitSession and the answer to the HoldSession still to come in one write.
        bool InitWithHoldAnswer = false;
        // The HoldSession answered with a server command.
        bool HoldAnsweredByServerCmd = false;
        // The answer to server command n (counted from 0) with a size byte 0; -1 never.
        int ZeroSizeAt = -1;
        // Server commands from n (counted from 0) on go unanswered; -1 never.
        int SilentFrom = -1;
        // Every command on the record (object number, index) refused with the result code.
        std::map<std::pair<uint8_t, uint8_t>, uint8_t> ResultCodes;
        // Only the writes of the record refused with the result code: it reads as ever.
        std::map<std::pair<uint8_t, uint8_t>, uint8_t> WriteResultCodes;
        // A WriteData answered with a HoldSession.
        bool WriteAnsweredWrongTag = false;
    };

    // What the writes left in the modem.
    struct S_State {
        TByteVector Settings;
        std::map<uint8_t, TByteVector> UserHosts;
        uint16_t Port = 0;
        // The data of the last preference write; empty when none came or it had none.
        TByteVector PreferWritten;
        unsigned PreferWrites = 0;
    };

    // A modem with every object, its settings, three servers, an empty fourth one and its identifiers.
    static S_Settings FullModem();

    explicit T_MostModemEmulator(S_Settings pSettings);
    T_MostModemEmulator(const T_MostModemEmulator&) = delete;
    T_MostModemEmulator& operator=(const T_MostModemEmulator&) = delete;

    // A loopback peer serving this emulator, one connection after the other; destroy it first.
    std::unique_ptr<T_TcpPeer> Listen();
    // One connection, until the other end closes it (or the modem gives up on it).
    void Serve(T_FdChannel& pChannel);

    // Every request of every connection as it came: the switch, then one PDU each.
    std::vector<TByteVector> Requests() const;
    // The server commands only, by object number and command type.
    std::vector<TByteVector> ServerCmds(uint8_t pObjNum, uint8_t pCmdType) const;
    S_State State() const;
    unsigned Ended() const;
    bool WaitEnded(unsigned pCount, TMs pTimeout = C_PeerMaxWait) const;

    // ---- the encoder ----
    // A PDU: size byte (the whole length), tag, body.
    static TByteVector Pdu(uint8_t pTag, const TByteVector& pBody);
    static TByteVector InitSession(const S_Settings& pSettings);
    // A server-command answer; pModel (a header byte and, with its bit 0, a length and the model) goes between
    // the result code and the data of a model answer.
    static TByteVector ServerCmdAnswer(uint8_t pObjNum, uint8_t pIndex, uint8_t pCmdType, uint8_t pResult,
                                       const TByteVector& pData, const TByteVector& pModel = {});
    // A model part: header with bit 0, length, the model bytes.
    static TByteVector Model(uint8_t pHeader, const TByteVector& pInfo);

private:
    S_Settings pvSettings;
    mutable std::mutex pvMutex;
    mutable std::condition_variable pvEndedChanged;
    std::vector<TByteVector> pvRequests;
    S_State pvState;
    unsigned pvEnded = 0;
    // Server commands answered so far, over all connections.
    int pvCommands = 0;

    bool WaitForSwitch(T_FdChannel& pChannel, TByteVector& pInbox);
    // False when the connection is to end.
    bool Answer(T_FdChannel& pChannel, const TByteVector& pPdu, bool& pHoldAnswered);
    TByteVector AnswerServerCmd(uint8_t pObjNum, uint8_t pIndex, uint8_t pCmdType, const TByteVector& pData);
    bool Reply(T_FdChannel& pChannel, const TByteVector& pBytes) const;
    void Note(const TByteVector& pRequest);
    void NoteEnded();
};

} // namespace Korvel::Test
